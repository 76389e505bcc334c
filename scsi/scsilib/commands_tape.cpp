// Builders of the tape motion, positioning and block transfer commands.
#include <algorithm>
#include <cstring>

#include "commands_frame.h"

using namespace scsilib;

int32 scsi_test_unit_ready(DRIVE *drv)
{
    scsi_io_type io = request(drv, kOpTestUnitReady, 6);
    return run(io);
}

int32 scsi_rewind(DRIVE *drv)
{
    scsi_io_type io = request(drv, kOpRewind, 6);
    io.cdb[1] = immed(drv);
    return run(io);
}

int32 scsi_request_block_address(DRIVE *drv)
{
    // Zeroed so that the bytes of a short answer the drive did not fill hold no leftover stack
    // data.
    unsigned char address[3] = {0, 0, 0};
    scsi_io_type io = request(drv, kOpRequestBlockAddress, 6);
    io.cdb[4] = sizeof address;
    int32 got = run(io, address, sizeof address, HOST_READ);
    if (got < 0)
        return -1;
    // Anything other than exactly three bytes is reported as address 0 rather than as a partial
    // value; a drive that answers two bytes gets 0 back, and only a failed command gives -1.
    if (got != static_cast<int32>(sizeof address))
        return 0;
    return static_cast<int32>(get_be24(address));
}

int32 scsi_format_medium(DRIVE *drv, int32 formatctrl)
{
    scsi_io_type io = request(drv, kOpFormatMedium, 6);
    io.cdb[1] = immed(drv);
    io.cdb[2] = static_cast<unsigned char>(formatctrl & 0x0F);
    return run(io);
}

int32 scsi_read_block_limits(DRIVE *drv, unsigned char *buffer, int32 length)
{
    if (length < 0)
        return refuse(drv);
    // The drive always answers six bytes, whatever room the caller has: they
    // land here first, and the caller gets no more of them than it asked for.
    unsigned char limits[6] = {};
    scsi_io_type io = request(drv, kOpReadBlockLimits, 6);
    int32 rc = run(io, limits, sizeof limits, HOST_READ);
    // The count comes from drv->actual_data_length, which run sets, so only bytes the drive really
    // sent are copied. With length 4 and a six-byte answer, 4 are stored; a null buffer stores
    // none and returns 0.
    int32 stored = buffer ? std::min(drv->actual_data_length, length) : 0;
    if (stored > 0)
        std::memcpy(buffer, limits, static_cast<size_t>(stored));
    // A failure still returns rc, even when some bytes were already copied into the caller's
    // buffer.
    return rc < 0 ? rc : stored;
}

namespace {

// READ(6) and WRITE(6): a 24-bit count of bytes, or of records in fixed mode.
int32 stream_transfer(DRIVE *drv, unsigned char opcode, unsigned char byte1, unsigned char *buffer,
                      int32 length, direction dir)
{
    if (length < 0)
        return refuse(drv);
    int32 count = clamp(length, kMax24);
    // The buffer size depends on the handle's fixed setting. A negative result is refused before
    // any CDB is built, so a product too large for int32 never reaches the drive.
    int32 bytes = transfer_bytes(drv, count);
    if (bytes < 0)
        return refuse(drv);
    scsi_io_type io = request(drv, opcode, 6);
    io.cdb[1] = byte1;
    put_be(&io.cdb[2], static_cast<uint32_t>(count), 3);
    return run(io, buffer, bytes, dir);
}

}  // namespace

int32 scsi_read(DRIVE *drv, unsigned char *buffer, int32 length)
{
    // READ(6) byte 1 carries the fixed flag in bit 0 and SILI in bit 1. WRITE(6) below sends only
    // the fixed flag.
    return stream_transfer(drv, kOpRead6, static_cast<unsigned char>(fixed(drv) | sili(drv) << 1), buffer,
                           length, HOST_READ);
}

int32 scsi_write(DRIVE *drv, unsigned char *buffer, int32 length)
{
    return stream_transfer(drv, kOpWrite6, fixed(drv), buffer, length, HOST_WRITE);
}

int32 scsi_set_capacity(DRIVE *drv, int32 proportion)
{
    scsi_io_type io = request(drv, kOpSetCapacity, 6);
    io.cdb[1] = immed(drv);
    // A proportion above kMax16 is sent as kMax16, so the two-byte field is filled to its top
    // rather than keeping only its low bytes.
    put_be(&io.cdb[3], static_cast<uint32_t>(proportion > kMax16 ? kMax16 : proportion), 2);
    return run(io);
}

int32 scsi_seek_block(DRIVE *drv, int32 block)
{
    scsi_io_type io = request(drv, kOpSeekBlock, 6);
    io.cdb[1] = immed(drv);
    // A block number the field cannot carry goes out as block 0.
    put_be(&io.cdb[2], static_cast<uint32_t>(block > kMax24 ? 0 : block), 3);
    return run(io);
}

int32 scsi_write_marks(DRIVE *drv, int32 markcount, int32 marktype)
{
    scsi_io_type io = request(drv, kOpWriteFilemarks, 6);
    io.cdb[1] = static_cast<unsigned char>((marktype & 1) << 1 | immed(drv));
    put_be(&io.cdb[2], static_cast<uint32_t>(markcount), 3);
    return run(io);
}

int32 scsi_space(DRIVE *drv, int32 spacecount, int32 spacetype)
{
    scsi_io_type io = request(drv, kOpSpace, 6);
    // Only the low three bits of spacetype reach the code field; higher bits are dropped.
    io.cdb[1] = static_cast<unsigned char>(spacetype & 7);
    // Two's complement in 24 bits: a negative count spaces backwards.
    put_be(&io.cdb[2], static_cast<uint32_t>(spacecount), 3);
    return run(io);
}

int32 scsi_verify(DRIVE *drv, boolean bytcmp, unsigned char *buffer, int32 length)
{
    if (length < 0)
        return refuse(drv);
    int32 count = clamp(length, kMax24);
    int32 bytes = 0;
    // Without bytcmp, bytes stays 0, so no data moves even when a buffer is given.
    if (bytcmp) {
        bytes = transfer_bytes(drv, count);
        if (bytes < 0)
            return refuse(drv);
    }
    scsi_io_type io = request(drv, kOpVerify6, 6);
    io.cdb[1] = static_cast<unsigned char>((bytcmp ? 0x02 : 0x00) | fixed(drv));
    put_be(&io.cdb[2], static_cast<uint32_t>(count), 3);
    // HOST_WRITE because the compare data goes from the host to the drive.
    return run(io, buffer, bytes, HOST_WRITE);
}

int32 scsi_erase(DRIVE *drv, int32 erasetype)
{
    scsi_io_type io = request(drv, kOpErase, 6);
    // Here the immediate flag sits in bit 1 and the erase type in bit 0, the reverse of the
    // builders where immed fills bit 0.
    io.cdb[1] = static_cast<unsigned char>((erasetype & 1) | immed(drv) << 1);
    return run(io);
}

int32 scsi_load_unload(DRIVE *drv, int32 media_id, int32 ldun, int32 magunld)
{
    scsi_io_type io = request(drv, kOpLoadUnload, 6);
    io.cdb[1] = immed(drv);
    put_be(&io.cdb[2], static_cast<uint32_t>(media_id), 2);
    io.cdb[4] = static_cast<unsigned char>(ldun);
    // Byte 5 carries the magazine bit beside the two low link bits.
    io.cdb[5] = static_cast<unsigned char>((magunld & 1) << 7 | (drv->link & 3));
    return run(io);
}

int32 scsi_prev_allow_media_removal(DRIVE *drv, int32 cass_prevent, int32 mag_prevent)
{
    scsi_io_type io = request(drv, kOpPreventAllowMediumRemoval, 6);
    io.cdb[4] = static_cast<unsigned char>((mag_prevent & 1) << 1 | (cass_prevent & 1));
    return run(io);
}

int32 scsi_locate(DRIVE *drv, int32 blockcount, int32 blocktype, int32 partition)
{
    scsi_io_type io = request(drv, kOpLocate10, 10);
    // Partition 2 stands for the current partition: no CP bit, and its bit 0 is 0.
    io.cdb[1] = static_cast<unsigned char>(immed(drv) | (partition != 2 ? 0x02 : 0x00) |
                                           (blocktype == 1 ? 0x04 : 0x00));
    put_be(&io.cdb[3], static_cast<uint32_t>(blockcount), 4);
    io.cdb[8] = static_cast<unsigned char>(partition & 1);
    return run(io);
}

int32 scsi_read_position(DRIVE *drv, int32 blocktype, unsigned char *buffer, int32 length)
{
    if (length < 0)
        return refuse(drv);
    scsi_io_type io = request(drv, kOpReadPosition, 10);
    // Only blocktype 1 sets bit 0 of byte 1; every other value sends 0.
    io.cdb[1] = blocktype == 1 ? 0x01 : 0x00;
    return run(io, buffer, length, HOST_READ);
}

int32 scsi_ext_locate(DRIVE *drv, int64 identcount, int32 dest_type, int32 partition, int32 bam)
{
    scsi_io_type io = request(drv, kOpLocate16, 16);
    // dest_type fills bits 4..3, so dest_type 1 adds 0x08. The CP rule is the same as in
    // LOCATE(10).
    io.cdb[1] = static_cast<unsigned char>(immed(drv) | (partition != 2 ? 0x02 : 0x00) | (dest_type & 3) << 3);
    io.cdb[2] = static_cast<unsigned char>(bam & 1);
    // Only bit 0 of partition is sent, so partition 3 addresses partition 1, and partition 2 sends
    // 0.
    io.cdb[3] = static_cast<unsigned char>(partition & 1);
    // The full 64-bit count fills bytes 4 to 11, so no clamping is needed here.
    put_be(&io.cdb[4], static_cast<uint64_t>(identcount), 8);
    return run(io);
}
