// The behaviour both KV drive models share; see kv_drive.h.
#include "kv_drive.h"

#include <algorithm>

#include "scsilib/byte_order.h"
#include "scsilib/scsi_codes.h"
#include "standard.h"

namespace kvemu {

using namespace scsilib;

void put_text(Bytes &b, size_t at, size_t width, const std::string &text)
{
    // A field that starts past the end writes nothing, so a model's fixed field positions leave a
    // shorter page untouched.
    if (at >= b.size())
        return;
    // For example, on a 160-byte page a 24-byte field at byte 150 keeps only 10 bytes, and `ascii`
    // cuts or pads the text to exactly that width.
    width = std::min(width, b.size() - at);
    Bytes field = ascii(text, width);
    std::copy(field.begin(), field.end(), b.begin() + static_cast<long>(at));
}

Bytes vendor_page(uint8_t code, size_t size)
{
    Bytes p(size, 0);
    p[0] = 0x01;  // sequential-access device
    p[1] = code;
    // Byte 3 counts the bytes after the 4-byte header: a 160-byte page gives 156.
    p[3] = static_cast<uint8_t>(size - 4);
    return p;
}

KvDrive::KvDrive(const Config &c, const char *product, Commit commit, FirmwareText firmware_text,
                 const DriveTables &tables)
    : Device(c), download(*this, commit), modes(cfg, tables.mode_header, tables.mode_pages),
      logs(cfg, tables.log_pages), product_(product), firmware_text_(firmware_text)
{
    reserved_elsewhere = cfg.get_int("reserved_elsewhere", 0) != 0;
    reserve_attention_left = cfg.get_int("reserve_attention", 0);
    // Only the high nibble of sense byte 2 is kept, so OR-ing these flags in never changes the
    // sense key in the low nibble.
    reserve_attention_flags = static_cast<uint8_t>(cfg.get_int("reserve_attention_flags", 0) & 0xF0);
}

std::optional<Reply> KvDrive::reservation(const Command &cmd)
{
    // `command()` has already refused an empty CDB, so byte 0 exists here.
    const uint8_t op = cmd.cdb[0];
    // What a drive answers whoever holds it.
    if (reserved_elsewhere && op != kOpInquiry && op != kOpRequestSense && op != kOpReportLuns) {
        Reply r;
        r.status = kStatusReservationConflict;
        return r;
    }
    // Each RESERVE uses up one: with "reserve_attention = 2" the first two get UNIT ATTENTION and
    // the third goes on to `dispatch()`.
    if (op == kOpReserveUnit && reserve_attention_left > 0) {
        --reserve_attention_left;
        Reply r = check_condition(kSenseUnitAttention, kAscPowerOnReset, 0);
        r.sense[2] |= reserve_attention_flags;
        return r;
    }
    return std::nullopt;
}

Reply KvDrive::command(const Command &cmd)
{
    // Configured replies bypass the reservation checks and never change the pending sense.
    if (auto r = configured_reply(cmd))
        return *r;
    if (cmd.cdb.empty())
        return illegal_opcode();
    std::optional<Reply> held = reservation(cmd);
    Reply r = held ? *held : dispatch(cmd);
    // Only CHECK CONDITION replies, including a reservation's UNIT ATTENTION, replace the pending
    // sense; a GOOD reply leaves an earlier one waiting.
    if (r.status == kStatusCheckCondition)
        sense = r.sense;
    return r;
}

Reply KvDrive::dispatch(const Command &cmd)
{
    switch (cmd.cdb[0]) {
    case kOpTestUnitReady:
        return test_unit_ready(cmd);
    case kOpRequestSense:
        return request_sense(cmd);
    case kOpInquiry:
        return inquiry(cmd);
    case kOpModeSense6:
    case kOpModeSense10:
        return modes.mode_sense(cmd);
    case kOpModeSelect6:
    case kOpModeSelect10:
        return modes.mode_select(cmd);
    case kOpLogSense:
        return logs.log_sense(cmd);
    case kOpSendDiagnostic:
        return diagnostics.send_diagnostic(cmd);
    case kOpReceiveDiagnosticResults:
        return diagnostics.receive_diagnostic_results(cmd);
    case kOpWriteBuffer:
        return write_buffer(cmd);
    case kOpReportLuns:
        return report_luns(cfg, cmd);
    default:
        return illegal_opcode();
    }
}

Reply KvDrive::test_unit_ready(const Command &) { return configured_tur(cfg); }

// The sense of the last CHECK CONDITION once, else the drive's standing
// condition (no cartridge, say, or NO SENSE).
Reply KvDrive::request_sense(const Command &cmd)
{
    Bytes data = sense.empty() ? standing_sense(cfg) : sense;
    // Cleared after use, so a second REQUEST SENSE falls back to the standing condition.
    sense.clear();
    return request_sense_reply(cmd, data);
}

Reply KvDrive::inquiry(const Command &cmd)
{
    // The defaults go into a copy only; `inquiry_reply` below still gets the drive's own `cfg`.
    Config c = cfg;
    if (!c.has("type"))
        c.values.emplace("type", "1");
    if (!c.has("vendor"))
        c.values.emplace("vendor", "KV");
    if (!c.has("product"))
        c.values.emplace("product", product_);
    Bytes standard = standard_inquiry(c);
    finish_inquiry(standard);
    std::map<uint8_t, Bytes> pages;
    if (!page_c0.empty())
        pages[0xC0] = page_c0;
    if (!page_c1.empty())
        pages[0xC1] = page_c1;
    return inquiry_reply(cfg, cmd, standard, pages);
}

void KvDrive::put_firmware(const std::string &version)
{
    // A page too short for the field (or no page) has no room for it.
    const FirmwareText &f = firmware_text_;
    // The whole field must fit; with "c0 = none" the page is empty and nothing is written.
    if (f.at + f.width > page_c0.size())
        return;
    if (f.value_at == 0) {
        put_text(page_c0, f.at, f.width, f.label + version);
        return;
    }
    // With the DDS field {5, 25, "FIRMWARE =", 20}, the label fills bytes 5-19 (15 bytes) and the
    // version bytes 20-29 (10 bytes).
    put_text(page_c0, f.at, f.value_at - f.at, f.label);
    put_text(page_c0, f.value_at, f.at + f.width - f.value_at, version);
}

// A WRITE BUFFER outside modes 4 and 5 is refused.
Reply KvDrive::write_buffer(const Command &cmd)
{
    std::optional<Reply> r = download.write_buffer(cmd);
    // nullopt means the download did not take the command at all.
    if (!r)
        return invalid_field_in_cdb();
    // Page C0h is rewritten after every accepted WRITE BUFFER once a version is installed, so
    // INQUIRY shows the new firmware.
    if (download.installed())
        put_firmware(*download.installed());
    return *r;
}

}  // namespace kvemu
