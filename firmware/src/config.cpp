// The drive tables and the reader of the firmware configuration file.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "config.h"
#include "stringhelper.h"
#include "toolkit.h"

int debug_config = 0;

namespace {

const char kConfigFile[] = "fwimage/firmware.cfg";

// Longest piece of a line handled at once; longer lines arrive in pieces, each
// treated as a line of its own.
constexpr int kPieceChars = 254;

using firmware::copy_field;
using firmware::shown;

// The file in pieces: a line of up to kPieceChars bytes before its line end
// whole, a longer one in pieces of that size. Read byte by byte, so that a NUL
// byte in a line is seen rather than taken for the line's end.
class Pieces {
public:
    explicit Pieces(FILE *fp) : fp_(fp) {}
    // The next piece with its newline, NUL-terminated, into buf (room for
    // kPieceChars + 1 bytes); its length, 0 at the end of the file. A read
    // error ends the file: the line it cut short would name the wrong image.
    size_t next(char *buf)
    {
        size_t n = 0;
        for (int c; n < kPieceChars && (c = get()) != EOF;) {
            buf[n++] = static_cast<char>(c);
            if (c == '\n')
                break;
        }
        buf[n] = '\0';
        return std::ferror(fp_) ? 0 : n;
    }
    // After a piece without its newline, whether the line goes on: not when
    // the file ends, nor when the line end comes next, LF or CR LF (taken
    // here). A CR alone is data, as in a line read whole. A read that failed
    // may have hidden more of the line.
    bool line_goes_on()
    {
        const int c = get();
        if (c == EOF)
            return std::ferror(fp_) != 0;
        if (c == '\n')
            return false;
        if (c == '\r') {
            const int after = std::getc(fp_);
            if (after == '\n')
                return false;
            if (after != EOF)
                std::ungetc(after, fp_);
        }
        held_ = c;
        return true;
    }

private:
    int get()
    {
        const int c = held_ != EOF ? held_ : std::getc(fp_);
        held_ = EOF;
        return c;
    }

    FILE *fp_;
    int held_ = EOF;  // a byte the look-ahead took, read first by the next piece
};

// Fills one entry from its line. An entry that is a piece of a longer line or
// comes from a line holding a NUL byte, or whose image name does not fit
// FwFile, names no image: a cut name would name some other file.
void fill_entry(driveinfo *rec, char *line, int recordnum, bool nameless)
{
    if (debug_config)
        std::printf("Record %d =>\n", recordnum);
    // Runs of '|' are one separator and a '|' at either end adds no field.
    int field = 0;
    char *save = nullptr;
    for (char *tok = strtok_r(line, "|", &save); tok; tok = strtok_r(nullptr, "|", &save)) {
        ++field;
        switch (field) {
        case 1:
            rec->DriveID = hex_value(tok);
            if (debug_config)
                std::printf("\t(%d) %s\n", field, firmware::shown(tok).c_str());
            break;
        case 2:
            if (!nameless && std::strlen(tok) < sizeof rec->FwFile)
                copy_field(rec->FwFile, tok);
            if (debug_config)
                std::printf("\t(%d) %s\n", field, firmware::shown(tok).c_str());
            break;
        case 3:
            rec->FwVersion = decimal_value(trim(tok));
            if (debug_config)
                std::printf("\t(%d) %g\n", field, rec->FwVersion);
            break;
        default:
            if (debug_config)
                std::printf("\tUnexpected syntax");
            break;
        }
    }
}

}  // namespace

driveinfo *find_drive(unsigned int driveid, driveinfo *config)
{
    if (config == nullptr)
        return nullptr;
    for (int i = 0; i < MAX_DRIVES; ++i)
        if (config[i].DriveID == driveid)
            return &config[i];
    return nullptr;
}

int count(driveinfo *config)
{
    if (config == nullptr)
        return 0;
    int n = 0;
    for (int i = 0; i < MAX_DRIVES; ++i)
        if (config[i].Configured != 0)
            ++n;
    return n;
}

void print_config(driveinfo *config)
{
    int printed = 0;
    for (int i = 0; config != nullptr && i < MAX_DRIVES; ++i) {
        driveinfo &r = config[i];
        if (r.Configured != 1)
            continue;
        std::printf("i = %d, Drive ID = %#08x\n", i, static_cast<unsigned>(r.DriveID));
        std::printf("\tPeripheral Qualifier = %u, Peripheral Device Type = %u \n",
                    static_cast<unsigned>(r.PeripheralQualifier),
                    static_cast<unsigned>(r.PeripheralDeviceType));
        std::printf("\tVendorID = %s, ProductID = %s\n", shown(r.VendorID).c_str(), shown(r.ProductID).c_str());
        std::printf("\tFw Version = %g Fw File = %s\n", r.FwVersion, shown(r.FwFile).c_str());
        // Shown without its blanks, and left as it is: what a drive is sent
        // must not depend on whether its table was printed.
        std::string copy(firmware::field(r.Action).substr(0, sizeof r.Action - 1));
        const char *action = trim(copy.data());
        if (action[0] != '\0')
            std::printf("\tAction = %s\n", shown(action).c_str());
        ++printed;
    }
    if (printed == 0)
        std::printf("None\n");
}

int concatenate(driveinfo *cg1, driveinfo *cg2)
{
    (void)cg1;
    (void)cg2;
    return 0;
}

int read_firmware_config_stream(FILE *fp, driveinfo *config)
{
    if (config == nullptr)
        return -1;
    firmware::clear_table(config);
    if (fp == nullptr)
        return -1;

    int recordnum = 0;
    char buf[kPieceChars + 1];
    Pieces pieces(fp);
    bool continued = false;  // this read goes on with a line that did not fit one
    for (size_t n; (n = pieces.next(buf)) > 0;) {
        const bool goes_on = buf[n - 1] != '\n' && pieces.line_goes_on();
        const bool piece = continued || goes_on;
        continued = goes_on;
        // The name would stop at the NUL, and what follows it is unknown.
        const bool nul = std::memchr(buf, '\0', n) != nullptr;
        size_t len = std::strlen(buf);
        if (len > 0 && buf[len - 1] == '\n')
            buf[--len] = '\0';
        // Comments are recognised before trimming: a '$' after blanks is data.
        if (len == 0 || buf[0] == '$')
            continue;
        if (recordnum >= MAX_DRIVES) {
            // The table is full: the remaining lines are not read.
            if (debug_config)
                std::printf("\tMax number of entries [%d] exceeded in config file\n", MAX_DRIVES);
            break;
        }
        char *line = upper(trim(buf));
        driveinfo *rec = &config[recordnum];
        rec->Configured = 1;
        fill_entry(rec, line, recordnum, piece || nul);
        ++recordnum;
    }
    return recordnum;
}

int read_firmware_config_file(driveinfo *config)
{
    if (config == nullptr)
        return -1;
    // A FIFO or a device (a link to /dev/zero, say) is no configuration: the
    // one would block the tool for ever, the other feed it for ever.
    int fd = firmware::open_regular_file(kConfigFile);
    firmware::File fp(fd >= 0 ? fdopen(fd, "r") : nullptr);
    if (!fp) {
        if (fd >= 0)
            close(fd);
        firmware::clear_table(config);
        if (debug_config)
            std::printf("Unable to open configuration file '%s'", kConfigFile);
        return -1;
    }
    return read_firmware_config_stream(fp.get(), config);
}
