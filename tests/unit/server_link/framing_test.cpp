// Pure rules of the exchange: line framing, the image list split, the port text and local names.
#include "base/failure.h"
#include "server_link/image_list.h"
#include "server_link/installed_names.h"
#include "server_link/line_buffer.h"
#include "server_link/local_image_path.h"
#include "server_link/port_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumadesk {
namespace {

// A line ends at LF, and at most one CR just before it is dropped: abc CR CR LF gives abc CR,
// while a CR in the middle of a line stays. With two lines in the buffer, one call gives the first
// alone.
TEST(LineBuffer, LineEndings) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"abc\r\n", "abc"}, {"abc\n", "abc"},   {"abc\r\r\n", "abc\r"},       {"\n", ""},
        {"\r\n", ""},       {"a\rb\n", "a\rb"}, {"first\nsecond\n", "first"},
    };
    for (const auto& c : cases) {
        LineBuffer buffer;
        buffer.append(c.bytes);
        EXPECT_EQ(buffer.takeLine(), c.text) << c.bytes;
    }
}

// Until an LF has come, takeLine gives a false result and keeps the bytes for the next append. The
// CR and its LF come in separate pieces here, so the CR can be dropped only once the LF is there.
// What follows the LF stays pending.
TEST(LineBuffer, WaitsForTheLineFeedAcrossPieces) {
    LineBuffer buffer;
    buffer.append("part");
    EXPECT_FALSE(buffer.takeLine());
    buffer.append("ial\r");
    EXPECT_FALSE(buffer.takeLine());
    buffer.append("\nrest");
    EXPECT_EQ(buffer.takeLine(), "partial");
    EXPECT_EQ(buffer.pending(), "rest");
}

// A line of exactly kMaxLineLength bytes before the LF is accepted and one byte more throws. With
// a CR the limit is reached one character earlier, so limit - 1 characters come back.
TEST(LineBuffer, LengthLimitCountsTheCarriageReturn) {
    const std::size_t limit = LineBuffer::kMaxLineLength;
    LineBuffer exact;
    exact.append(std::string(limit, 'x') + "\n");
    EXPECT_EQ(exact.takeLine()->size(), limit);

    LineBuffer exactWithCr;
    exactWithCr.append(std::string(limit - 1, 'x') + "\r\n");
    EXPECT_EQ(exactWithCr.takeLine()->size(), limit - 1);

    LineBuffer tooLong;
    tooLong.append(std::string(limit + 1, 'x') + "\n");
    // The inner catch checks the message and throws again, because EXPECT_THROW has to see the
    // Failure itself.
    EXPECT_THROW(
        {
            try {
                tooLong.takeLine();
            } catch (const Failure& failure) {
                EXPECT_STREQ(failure.what(), "Max line length exceeded.");
                throw;
            }
        },
        Failure);

    // Without any LF the limit is known to be passed as soon as one byte too many is here.
    LineBuffer endless;
    endless.append(std::string(limit, 'x'));
    EXPECT_FALSE(endless.takeLine());
    endless.append("x");
    EXPECT_THROW(endless.takeLine(), Failure);
}

TEST(ImageListSplit, Cases) {
    struct Case {
        std::string reply;
        ImageList entries;
    };
    // Spaces and control characters are trimmed from the two ends of the whole reply, not around
    // each entry, so " b.jpg" keeps its space. The trimming comes before the split: in the second
    // case it bares the last comma. One comma at the end closes the last entry and starts no new
    // one, so "," gives one empty entry and "a.jpg,," gives two. Other empty entries and
    // duplicates are kept in order.
    const std::vector<Case> cases = {
        {"a.jpg,b.jpg", {"a.jpg", "b.jpg"}},
        {"  a.jpg,b.jpg,\t\r", {"a.jpg", "b.jpg"}},
        {"a.jpg,,b.jpg", {"a.jpg", "", "b.jpg"}},
        {",a.jpg", {"", "a.jpg"}},
        {"a.jpg, b.jpg", {"a.jpg", " b.jpg"}},
        {"a b.jpg,a b.jpg", {"a b.jpg", "a b.jpg"}},
        {"", {}},
        {" \t\x01 ", {}},
        {",", {""}},
        {"a.jpg,,", {"a.jpg", ""}},
        {"dir/x.bmp,c:\\scans\\y.gif", {"dir/x.bmp", "c:\\scans\\y.gif"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitImageList(c.reply), c.entries) << c.reply;
    }
}

// The list starts with an entry so that appending instead of replacing would show.
TEST(ImageListSplit, FillReplacesOldEntries) {
    ImageList list = {"old.jpg"};
    FillImageList("new.jpg", list);
    EXPECT_EQ(list, ImageList{"new.jpg"});
}

TEST(PortText, Accepted) {
    struct Case {
        std::string text;
        int value;
    };
    // Leading spaces are skipped, and a sign stands before the $ or 0x prefix: -$10 is -16. The
    // range is that of a 32-bit integer, not of a port, so 70000 passes. The sign is applied after
    // the hexadecimal bits are taken: $FFFFFFFF is -1, and negated it gives 1. The smallest
    // integer is written as -2147483647 - 1 because 2147483648 does not fit an int.
    const std::vector<Case> cases = {
        {"8090", 8090},
        {"  8090", 8090},
        {"+8090", 8090},
        {"-1", -1},
        {"$1F9A", 8090},
        {"0x1f9a", 8090},
        {"0X1F9A", 8090},
        {"-$10", -16},
        {"007", 7},
        {"70000", 70000},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0", 0},
        // Hexadecimal gives the integer's 32 bits; the connect then fails on such a port.
        {"$FFFFFFFF", -1},
        {"0x80000000", -2147483647 - 1},
        {"$7FFFFFFF", 2147483647},
        {"-$FFFFFFFF", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ConvertPortText(c.text), c.value) << c.text;
    }
}

// Blanks are accepted only in front and only as spaces: a leading tab or a trailing space is
// refused. Decimal values just past either end of the 32-bit range are refused, not wrapped, and
// so is hexadecimal needing a 33rd bit. The message quotes the text untrimmed.
TEST(PortText, RefusedWithTheTextInTheMessage) {
    for (const std::string text :
         {"", " ", "8090 ", "80 90", "abc", "$", "0x", "+-1", "--1", "2147483648", "-2147483649",
          "$100000000", "8090\t", "\t8090", "1e3", "0x-1"}) {
        try {
            ConvertPortText(text);
            ADD_FAILURE() << "accepted: '" << text << "'";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), "'" + text + "' is not a valid integer value");
        }
    }
}

// Slash, backslash and colon all count as separators, so folders and drives in the entry are
// dropped and the result lies directly in the given folder. A leading space is part of the name
// and stays.
TEST(LocalImagePath, BareFileNameAfterTheLastSeparator) {
    const std::filesystem::path folder = "/opt/lumadesk";
    EXPECT_EQ(LocalImagePath(folder, "scan.jpg"), folder / "scan.jpg");
    EXPECT_EQ(LocalImagePath(folder, "2026/12/scan.jpg"), folder / "scan.jpg");
    EXPECT_EQ(LocalImagePath(folder, "c:\\scans\\scan.jpg"), folder / "scan.jpg");
    EXPECT_EQ(LocalImagePath(folder, "c:scan.jpg"), folder / "scan.jpg");
    EXPECT_EQ(LocalImagePath(folder, " scan.jpg"), folder / " scan.jpg");
}

TEST(LocalImagePath, EntriesWithoutAUsableNameAreRefused) {
    using namespace std::string_literals;
    // The rules apply to what follows the last separator: "dir/" and "c:" leave nothing, "a/.."
    // leaves "..", and "bin/lumadesk" is refused for its last part. The s suffix keeps the bytes
    // after an embedded zero, which a plain literal converted to a string would lose.
    for (const std::string& entry :
         {""s, "."s, ".."s, "dir/"s, "a/.."s, "c:"s, "x\\."s,
          // Control characters: a zero byte would cut the name short at the file calls.
          "lumadesk\0.jpg"s, "scan\x1b]0;x\a.jpg"s, "a\tb.jpg"s, "a\rb.jpg"s, "x\x7f.gif"s, "\x01"s,
          // What the installation puts beside the panel, in any letter case, and what Qt
          // and the update check read from there.
          "lumadesk"s, "bin/lumadesk"s, "LumaDesk-CLI"s, "lumahost-demo"s,
          "register-desktop-entry.sh"s, "README.md"s, "license.md"s, "samples"s, "share"s,
          "qt.conf"s, "QT.CONF"s, "qt6.conf"s, "Qt6.Conf"s, "zadeduzezuvar.exe"s,
          "ZADEDUZEZUVAR.EXE"s}) {
        try {
            LocalImagePath("/opt/lumadesk", entry);
            ADD_FAILURE() << "accepted: '" << entry << "'";
        } catch (const Failure& failure) {
            EXPECT_NE(std::string(failure.what()).find("non è un nome di file valido"),
                      std::string::npos);
        }
    }
}

TEST(LocalImagePath, EveryInstalledNameIsProtected) {
    // With an empty list the loop below would pass without checking a name.
    ASSERT_FALSE(InstalledNames().empty());
    for (const std::string_view name : InstalledNames()) {
        EXPECT_FALSE(IsUsableLocalName(name)) << name;
    }
    // Names next to protected ones stay usable.
    for (const std::string_view name : {"lumadesk.jpg", "qt.conf.bmp", "readme.md.gif", "x.part"}) {
        EXPECT_TRUE(IsUsableLocalName(name)) << name;
    }
}

TEST(LocalImagePath, RefusalShowsTheEntryWithItsControlCharactersVisible) {
    using namespace std::string_literals;
    try {
        // The message shows the whole entry, folder included. The bytes 00 and 1B appear as \x and
        // two capital hexadecimal digits, while E8 is decoded to its letter and not escaped.
        LocalImagePath("/opt/lumadesk", "dir/lumadesk\0\x1b[2J\xe8.jpg"s);
        ADD_FAILURE() << "accepted";
    } catch (const Failure& failure) {
        EXPECT_EQ(std::string(failure.what()),
                  "\"dir/lumadesk\\x00\\x1B[2J\u00e8.jpg\" non è un nome di file valido: "
                  "impossibile salvare l'immagine.");
    }
}

TEST(LocalImagePath, StoredUnderTheNameAsTextOnThisSystem) {
    // Windows-1252 on the wire, UTF-8 in file names; characters whose UTF-8 begins like a C1
    // control's (no-break space, degree sign) are ordinary characters.
    EXPECT_EQ(LocalImagePath("/opt/lumadesk", "c:\\caff\xe8\x80.jpg"),
              std::filesystem::path("/opt/lumadesk/caff\u00e8\u20ac.jpg"));
    // In UTF-8 these three characters are C2 A0, C2 B0 and C2 BF, and the C1 controls are C2 80 to
    // C2 9F. A check that looked at the first byte alone would refuse this name.
    EXPECT_EQ(LocalImagePath("/opt/lumadesk", "\xa0\xb0\xbf.jpg"),
              std::filesystem::path("/opt/lumadesk/\u00a0\u00b0\u00bf.jpg"));
}

// The literal with \x8f is split before "b.gif" because b is a hexadecimal digit and would be read
// as part of the escape.
TEST(LocalImagePath, TheBytesThatDecodeToC1ControlsAreRefused) {
    // The five bytes Windows-1252 leaves undefined stand for U+0081, U+008D, U+008F, U+0090 and
    // U+009D: refused like the C0 controls.
    for (const char* entry : {"\x81.jpg", "a\x8d.jpg",
                              "\x8f"
                              "b.gif",
                              "x\x90.bmp", "\x9d.jpg"}) {
        EXPECT_FALSE(IsUsableLocalName(entry)) << entry;
    }
}

} // namespace
} // namespace lumadesk
