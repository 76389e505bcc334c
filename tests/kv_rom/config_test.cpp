// Drive tables and the firmware configuration file reader.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "config.h"
#include "scratch.h"

namespace {

class ConfigFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every byte is poisoned with 0xA5 so that expect_free_from can only pass if the reader
        // itself zeroes the records it does not fill. Records that merely started out zero would
        // not prove this.
        std::memset(table_, 0xA5, sizeof table_);  // the reader must clear it
    }
    void write_cfg(const std::string &text)
    {
        // The result is ignored because EntryLines calls read() once per case. From the second
        // case on, the directory already exists, and mkdir failing with EEXIST does no harm.
        mkdir("fwimage", 0755);
        scratch::write_file("fwimage/firmware.cfg", text);
    }
    // The reader opens fwimage/firmware.cfg relative to the working directory, as the trace text
    // in TraceLines shows. It returns the number of entries it kept, or -1 when the file cannot be
    // opened.
    int read(const std::string &text)
    {
        write_cfg(text);
        return read_firmware_config_file(table_);
    }
    // Each record from first up to MAX_DRIVES-1 is compared byte by byte with a value-initialised
    // record. Because memcmp also covers padding, the reader must clear whole records, not just
    // their named fields.
    void expect_free_from(int first)
    {
        // The static storage is zero-initialised, padding included, so the reference record is all
        // zero bytes.
        static const driveinfo zero{};
        for (int i = first; i < MAX_DRIVES; ++i)
            EXPECT_EQ(std::memcmp(&table_[i], &zero, sizeof zero), 0) << "record " << i;
    }
    scratch::Dir dir_{true};
    driveinfo table_[MAX_DRIVES];
};

struct Entry {
    u_int32 id;
    const char *file;
    double version;
};

// FwFile holds 128 bytes, as PrintConfigExactLines shows, so a 127-character name plus its NUL is
// the longest name kept. A 128-character name is dropped to "".
const std::string kName127(127, 'N');
// An entry padded with blanks to the longest line read whole.
const std::string kLine254 = "A|X|1.0" + std::string(247, ' ');

struct FileCase {
    const char *name;
    std::string text;
    std::vector<Entry> entries;
};

// The cases show the line rules. The ID is read as hex, so 1a2b gives 0x1A2B. The name is
// upper-cased and the version is read as a double. A $ only in the first column starts a comment,
// and an empty line is skipped while a line of blanks is an entry. Runs of bars count as one, and
// fields past the third are ignored. A line longer than 254 characters is read in 254-character
// pieces, and no piece names an image. For example, kLine254+"B" gives {A,"",1.0} and then
// {B,"",0}.
TEST_F(ConfigFile, EntryLines)
{
    const FileCase cases[] = {
        {"plain", "1a2b|lto5.fmw|2.50\n3C|dds.img|2.5\n", {{0x1A2B, "LTO5.FMW", 2.5}, {0x3C, "DDS.IMG", 2.5}}},
        {"comments and empty lines", "$ header\n\n0x10|A|1\n$10|B|2\n", {{0x10, "A", 1.0}}},
        {"dollar after blanks is data", "  $10|B|2\n", {{0, "B", 2.0}}},
        {"blank line is an entry", "   \n7|X|3\n", {{0, "", 0.0}, {7, "X", 3.0}}},
        {"blanks around fields", " 0x20 | img.bin |  4.10  \n", {{0x20, " IMG.BIN ", 4.1}}},
        {"runs and ends of bars", "||0x30|||f|1.5||extra|\n", {{0x30, "F", 1.5}}},
        {"CRLF keeps CR in last field", "1|a|2.0\r\n2|b\r\n", {{1, "A", 2.0}, {2, "B\r", 0.0}}},
        {"no final newline", "5|e|9", {{5, "E", 9.0}}},
        {"fields that are no numbers", "zz|f|v1\n", {{0, "F", 0.0}}},
        {"id only", "AB\n", {{0xAB, "", 0.0}}},
        {"empty file", "", {}},
        {"comments only", "$ one\n$two\n", {}},
        // A name that FwFile cannot hold whole, or a piece of a line longer than
        // one read, names no image: cut, it would name another file.
        {"name of 127", "1|" + std::string(127, 'n') + "|2\n", {{1, kName127.c_str(), 2.0}}},
        {"name of 128", "1|" + std::string(128, 'n') + "|2\n", {{1, "", 2.0}}},
        {"line of 254", kLine254 + "\nB|y|2\n", {{0xA, "X", 1.0}, {0xB, "Y", 2.0}}},
        {"line of 254 ending the file", kLine254, {{0xA, "X", 1.0}}},
        {"line of 255 is 254 and a piece",
         kLine254 + "B\n7|z|3\n",
         {{0xA, "", 1.0}, {0xB, "", 0.0}, {7, "Z", 3.0}}},
        {"line of 255 ending the file", kLine254 + "B", {{0xA, "", 1.0}, {0xB, "", 0.0}}},
        {"line of 253 and its newline",
         kLine254.substr(0, 253) + "\nB|y|2\n",
         {{0xA, "X", 1.0}, {0xB, "Y", 2.0}}},
        {"508 characters, the second half a whole entry",
         "A|" + std::string(252, 'f') + std::string(247, ' ') + "7|z|3.0\n",
         {{0xA, "", 0.0}, {7, "", 3.0}}},
        // CR LF ends a line as LF does; a CR before anything else is data.
        {"line of 254 ending in CR LF", kLine254 + "\r\nB|y|2\r\n", {{0xA, "X", 1.0}, {0xB, "Y", 2.0}}},
        {"line of 254 and CR LF ending the file", kLine254 + "\r\n", {{0xA, "X", 1.0}}},
        {"line of 254 and a CR that is data", kLine254 + "\r7|z|3\n", {{0xA, "", 1.0}, {7, "", 3.0}}},
        // A name would stop at a NUL byte: whatever stands after it is unknown.
        {"NUL inside the name",
         std::string("5A01|lto5fw.bin\0_v2|2.10\n7|z|3\n", 31),
         {{0x5A01, "", 0.0}, {7, "Z", 3.0}}},
        {"NUL after the last field", std::string("5|e|9\0\n", 7), {{5, "", 9.0}}},
    };
    // Every case reuses the same table and file. read() rewrites the file, and the reader clears
    // the table again.
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.name);
        // ASSERT ends the test on a wrong count, since the checks below index records by the
        // expected count.
        ASSERT_EQ(read(c.text), static_cast<int>(c.entries.size()));
        EXPECT_EQ(count(table_), static_cast<int>(c.entries.size()));
        for (size_t i = 0; i < c.entries.size(); ++i) {
            const driveinfo &r = table_[i];
            // Every kept entry gets Configured 1, Type Ultrium and an empty VendorID, whatever the
            // line held.
            EXPECT_EQ(r.Configured, 1) << i;
            EXPECT_EQ(r.DriveID, c.entries[i].id) << i;
            EXPECT_STREQ(r.FwFile, c.entries[i].file) << i;
            EXPECT_DOUBLE_EQ(r.FwVersion, c.entries[i].version) << i;
            EXPECT_EQ(r.Type, Ultrium) << i;
            EXPECT_STREQ(r.VendorID, "") << i;
        }
        // Records past the last entry must come back zeroed even though SetUp filled them with
        // 0xA5.
        expect_free_from(static_cast<int>(c.entries.size()));
    }
}

// With no fwimage directory the open fails. With debug_config off, nothing is printed, yet the
// whole table is still cleared.
TEST_F(ConfigFile, MissingFileGivesMinusOneAndEmptyTable)
{
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_firmware_config_file(table_), -1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    expect_free_from(0);
}

// A FIFO without a writer would block the reader for ever, a link to a device
// such as /dev/zero feed it for ever: neither is a configuration. A link to a
// regular file is.
TEST_F(ConfigFile, OnlyARegularFileIsRead)
{
    // Each case turns fwimage/firmware.cfg into a different kind of node. entries is the count the
    // reader must return.
    const struct {
        const char *what;
        int (*make)(const char *path);
        int entries;  // -1: refused
    } cases[] = {
        {"fifo", [](const char *p) { return mkfifo(p, 0600); }, -1},
        {"link to /dev/zero", [](const char *p) { return symlink("/dev/zero", p); }, -1},
        {"directory", [](const char *p) { return mkdir(p, 0755); }, -1},
        {"link to a regular file", [](const char *p) { return symlink("images.cfg", p); }, 1},
    };
    // The link target is resolved relative to the link's own directory, so "images.cfg" names
    // fwimage/images.cfg.
    ASSERT_EQ(mkdir("fwimage", 0755), 0);
    scratch::write_file("fwimage/images.cfg", "5a01|lto5.bin|2.0\n");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(c.make("fwimage/firmware.cfg"), 0);
        // The table is poisoned again for each case, so a refused read must also clear it.
        std::memset(table_, 0xA5, sizeof table_);
        // An unhandled SIGALRM kills the process after 60 seconds. A reader that blocks on the
        // FIFO therefore fails the program instead of hanging the test run.
        alarm(60);  // a reader that blocks ends the test program, not the run
        EXPECT_EQ(read_firmware_config_file(table_), c.entries);
        alarm(0);
        if (c.entries == 1) {
            EXPECT_EQ(table_[0].DriveID, 0x5A01u);
            EXPECT_STREQ(table_[0].FwFile, "LTO5.BIN");
        }
        expect_free_from(c.entries < 0 ? 0 : c.entries);
        // remove() deletes the FIFO, the link or the empty directory, so the next case's make call
        // can create the path again.
        remove("fwimage/firmware.cfg");
    }
}

// A stream that hands out `text` and then fails, as a disk that cannot be read.
FILE *failing_after(std::string &text)
{
    // Value-initialised, so write, seek and close stay null. The stream only reads, and fclose
    // releases nothing of text.
    cookie_io_functions_t io{};
    // The read callback hands out up to size bytes from the front of the string and erases them.
    // Once the string is empty it fails with EIO, so the stream sees an error rather than end of
    // file.
    io.read = [](void *cookie, char *buf, size_t size) -> ssize_t {
        auto *rest = static_cast<std::string *>(cookie);
        if (rest->empty()) {
            errno = EIO;
            return -1;
        }
        const size_t n = std::min(size, rest->size());
        rest->copy(buf, n);
        rest->erase(0, n);
        return static_cast<ssize_t>(n);
    };
    // The string is consumed in place through the cookie, so it must outlive the stream.
    return fopencookie(&text, "r", io);
}

// A line a failed read cut short could name another image: it names none.
TEST_F(ConfigFile, AReadErrorCutsNoName)
{
    // In the first case the partial line "5A01|LTO5.B" yields no entry at all. In the second, a
    // full 254-character read followed by the error keeps ID A and version 1.0 but no name.
    const FileCase cases[] = {
        {"error in the middle of a line", "1|a|2\n5A01|LTO5.B", {{1, "A", 2.0}}},
        {"error after a full read", "1|a|2\n" + kLine254, {{1, "A", 2.0}, {0xA, "", 1.0}}},
    };
    for (const FileCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string rest = c.text;
        FILE *fp = failing_after(rest);
        ASSERT_NE(fp, nullptr);
        // The stream variant takes an open FILE. The caller closes it afterwards.
        ASSERT_EQ(read_firmware_config_stream(fp, table_), static_cast<int>(c.entries.size()));
        std::fclose(fp);
        for (size_t i = 0; i < c.entries.size(); ++i) {
            EXPECT_EQ(table_[i].DriveID, c.entries[i].id) << i;
            EXPECT_STREQ(table_[i].FwFile, c.entries[i].file) << i;
            EXPECT_DOUBLE_EQ(table_[i].FwVersion, c.entries[i].version) << i;
        }
    }
}

// The 300 characters split into "1|" plus 252 f's (254 characters), then 40 g's plus "|2|3.0" (46
// characters). The second piece's ID "GGG…" is no hex number, so it reads as 0, while its version
// is still 3.0.
TEST_F(ConfigFile, LongLinesAreReadInPiecesOf254)
{
    // 300 characters: the first 254 form one entry, the remaining 46 another;
    // neither names an image.
    std::string line = "1|" + std::string(252, 'f') + std::string(40, 'g') + "|2|3.0";
    ASSERT_EQ(line.size(), 300u);
    ASSERT_EQ(read(line + "\n9|n|1\n"), 3);
    EXPECT_EQ(table_[0].DriveID, 1u);
    EXPECT_STREQ(table_[0].FwFile, "");
    EXPECT_EQ(table_[1].DriveID, 0u);  // "GGG...|2|3.0"
    EXPECT_STREQ(table_[1].FwFile, "");
    EXPECT_DOUBLE_EQ(table_[1].FwVersion, 3.0);
    EXPECT_EQ(table_[2].DriveID, 9u);
}

TEST_F(ConfigFile, LineOf254CharactersAndItsNewline)
{
    std::string line = "A|" + std::string(248, 'x') + "|1.0";
    ASSERT_EQ(line.size(), 254u);
    // 254 characters fill one read exactly. The newline read next forms an empty line, which is
    // skipped, so only 2 entries result.
    ASSERT_EQ(read(line + "\nB|y|2\n"), 2);  // the lone newline left over is an empty line
    EXPECT_EQ(table_[0].DriveID, 0xAu);
    EXPECT_DOUBLE_EQ(table_[0].FwVersion, 1.0);
    EXPECT_EQ(table_[1].DriveID, 0xBu);
}

TEST_F(ConfigFile, StopsFillingAtTwentyThreeEntries)
{
    std::string text;
    for (int i = 1; i <= 30; ++i)
        text += std::to_string(i) + "|f" + std::to_string(i) + "|1.0\n";
    ASSERT_EQ(read(text), MAX_DRIVES);
    EXPECT_EQ(count(table_), MAX_DRIVES);
    EXPECT_EQ(table_[22].DriveID, 0x23u);
    EXPECT_STREQ(table_[22].FwFile, "F23");
}

// The first line holds a NUL, so its name is dropped, and its ID bytes are no hex digits, so the
// ID is 0. The high bytes in the second line's name are kept unchanged by upper-casing.
TEST_F(ConfigFile, BinaryBytesGiveADefinedEntry)
{
    std::string text("\x01\xff|\x00zz|1\n2|\xfe\x80|3\n", 17);
    ASSERT_EQ(read(text), 2);
    EXPECT_EQ(table_[0].DriveID, 0u);
    EXPECT_STREQ(table_[0].FwFile, "");  // a line holding a NUL names no image
    EXPECT_EQ(table_[1].DriveID, 2u);
    EXPECT_STREQ(table_[1].FwFile, "\xfe\x80");
    EXPECT_DOUBLE_EQ(table_[1].FwVersion, 3.0);
}

// The expected output shows the trace rules. The open failure prints its message without a
// newline. Record 0's two extra fields each print "Unexpected syntax", and the version 2.50 is
// shown as 2.5. The 24th line prints the limit message. debug_config is reset after capturing so
// that later tests stay silent.
TEST_F(ConfigFile, TraceLines)
{
    debug_config = 1;
    testing::internal::CaptureStdout();
    EXPECT_EQ(read_firmware_config_file(table_), -1);
    std::string text;
    for (int i = 1; i <= 24; ++i)
        text += i == 1 ? "5a01|img|2.50|x|y\n" : "1|f|1\n";
    EXPECT_EQ(read(text), MAX_DRIVES);
    std::string out = testing::internal::GetCapturedStdout();
    debug_config = 0;
    std::string expected = "Unable to open configuration file 'fwimage/firmware.cfg'"
                           "Record 0 =>\n\t(1) 5A01\n\t(2) IMG\n\t(3) 2.5\n"
                           "\tUnexpected syntax\tUnexpected syntax";
    for (int i = 1; i < MAX_DRIVES; ++i)
        expected += "Record " + std::to_string(i) + " =>\n\t(1) 1\n\t(2) F\n\t(3) 1\n";
    expected += "\tMax number of entries [23] exceeded in config file\n";
    EXPECT_EQ(out, expected);
}

class Tables : public ::testing::Test {
protected:
    driveinfo t_[MAX_DRIVES] = {};
};

// count counts records whose Configured is non-zero, the value 2 included. find_drive returns the
// first record in index order whose DriveID matches. Once record 0 holds 0x10, the first match for
// 0 is record 1, and 0x20 finds record 3 before record 5.
TEST_F(Tables, FindDriveAndCount)
{
    EXPECT_EQ(count(t_), 0);
    EXPECT_EQ(find_drive(0, t_), &t_[0]);  // a free record has DriveID 0
    t_[0] = driveinfo{};
    t_[0].Configured = 1;
    t_[0].DriveID = 0x10;
    t_[3].Configured = 1;
    t_[3].DriveID = 0x20;
    t_[5].Configured = 2;
    t_[5].DriveID = 0x20;
    t_[22].Configured = 1;
    t_[22].DriveID = 0x77;
    EXPECT_EQ(count(t_), 4);
    EXPECT_EQ(find_drive(0x77, t_), &t_[22]);  // the last record is searched too
    EXPECT_EQ(find_drive(0x20, t_), &t_[3]);
    EXPECT_EQ(find_drive(0x10, t_), &t_[0]);
    EXPECT_EQ(find_drive(0, t_), &t_[1]);
    EXPECT_EQ(find_drive(0x30, t_), nullptr);
    EXPECT_EQ(concatenate(t_, t_), 0);
}

// A table with no configured record prints the single line "None".
TEST_F(Tables, PrintConfigEmpty)
{
    testing::internal::CaptureStdout();
    print_config(t_);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "None\n");
}

// Only records with Configured 1 are printed, so record 4 (Configured 2) is skipped. The Action is
// shown trimmed, and an all-blank Action prints no Action line. ID 0x1a2b prints as 0x001a2b, but
// ID 0 prints as 00000000. Fields with no NUL print bounded: 128 y's for FwFile and 127 x's for
// Action.
TEST_F(Tables, PrintConfigExactLines)
{
    driveinfo &a = t_[0];
    a.Configured = 1;
    a.DriveID = 0x1a2b;
    a.PeripheralQualifier = 0;
    a.PeripheralDeviceType = 1;
    std::strcpy(a.VendorID, "KV");
    std::strcpy(a.ProductID, "Ultrium 5-SCSI");
    a.FwVersion = 2.5;
    std::strcpy(a.FwFile, "LTO5.FMW");
    std::strcpy(a.Action, "  upgrade ");
    driveinfo &b = t_[2];
    b.Configured = 1;
    b.DriveID = 0x5;
    b.FwVersion = 10;
    std::strcpy(b.Action, "   ");
    t_[4].Configured = 2;  // in use for count, not printed
    std::memset(t_[5].Action, 'x', sizeof t_[5].Action);
    t_[5].Configured = 1;
    std::memset(t_[5].FwFile, 'y', sizeof t_[5].FwFile);  // no NUL: printed bounded

    testing::internal::CaptureStdout();
    print_config(t_);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, "i = 0, Drive ID = 0x001a2b\n"
                   "\tPeripheral Qualifier = 0, Peripheral Device Type = 1 \n"
                   "\tVendorID = KV, ProductID = Ultrium 5-SCSI\n"
                   "\tFw Version = 2.5 Fw File = LTO5.FMW\n"
                   "\tAction = upgrade\n"
                   "i = 2, Drive ID = 0x000005\n"
                   "\tPeripheral Qualifier = 0, Peripheral Device Type = 0 \n"
                   "\tVendorID = , ProductID = \n"
                   "\tFw Version = 10 Fw File = \n"
                   "i = 5, Drive ID = 00000000\n"
                   "\tPeripheral Qualifier = 0, Peripheral Device Type = 0 \n"
                   "\tVendorID = , ProductID = \n"
                   "\tFw Version = 0 Fw File = " +
                       std::string(128, 'y') + "\n\tAction = " + std::string(127, 'x') + "\n");
    // Trimming happens only in the output, so the stored Action keeps its blanks.
    EXPECT_STREQ(a.Action, "  upgrade ");  // printing changes nothing
}

}  // namespace
