/*
 * Checks how an update page is cut into lines and how the product details are read from its META
 * tags. The tests hand page text to ReadUpdatePage, mostly with the default tag names, and compare
 * the fields that come back. The expectations describe a strict text match and not an HTML parser:
 * one tag counts per line, and a field without a usable value stays or becomes empty.
 */
#include "update/core/update_page.h"

#include <gtest/gtest.h>

#include <string>

namespace lumadesk {
namespace {

PageInfo read(const std::string& body) {
    return ReadUpdatePage(body, TagInfo{});
}

// The lines end in a mix of CR LF, CR, LF and LF CR, so every field also depends on the line
// cutting.
TEST(UpdatePage, ReadsEveryTagOfAnOrdinaryHtmlHead) {
    const PageInfo page = read("<html><head>\r\n"
                               "<META NAME=\"mxProduct\" CONTENT=\"ORVEX Lumadesk\">\r\n"
                               "<META NAME=\"mxClientSideName\" CONTENT=\"lumadesk-setup.exe\">\n"
                               "<META NAME=\"mxVersion\" CONTENT=\"1.0.0.33\">\r"
                               "<META NAME=\"mxAuthor\" CONTENT=\"ORVEX\">\n\r"
                               "<META NAME=\"mxEmail\" CONTENT=\"info@orvex.example\">\n"
                               "<META NAME=\"mxDownload\" CONTENT=\"http://h/f.exe\">\n"
                               "<META NAME=\"mxRedirection\" CONTENT=\"http://h/next.html\">\n"
                               "<META NAME=\"mxRunParameters\" CONTENT=\"/S /D=x\">\n"
                               "</head><body>Aggiornamenti</body></html>\n");
    EXPECT_EQ(page.ProductName, "ORVEX Lumadesk");
    EXPECT_EQ(page.ClientFileName, "lumadesk-setup.exe");
    EXPECT_EQ(page.Version, "1.0.0.33");
    EXPECT_EQ(page.Author, "ORVEX");
    EXPECT_EQ(page.Email, "info@orvex.example");
    EXPECT_EQ(page.Download, "http://h/f.exe");
    EXPECT_EQ(page.Redirection, "http://h/next.html");
    EXPECT_EQ(page.RunParameters, "/S /D=x");
}

TEST(UpdatePage, CutsLinesAtCrLfAndCrLfAndStopsAtNul) {
    using Lines = std::vector<std::string_view>;
    EXPECT_EQ(SplitPageLines("a\r\nb\rc\nd"), (Lines{"a", "b", "c", "d"}));
    // LF CR LF is two breaks, LF and then CR LF, which leaves one empty line between a and b. A
    // break at the very end starts no further line.
    EXPECT_EQ(SplitPageLines("a\n\r\nb\r\r"), (Lines{"a", "", "b", ""}));
    // The length is given because a plain literal would end at the NUL. Text before the NUL on the
    // same line is kept.
    EXPECT_EQ(SplitPageLines(std::string_view("a\nb\0c\nd", 7)), (Lines{"a", "b"}));
    EXPECT_EQ(SplitPageLines(""), Lines{});
    const std::string withNul = "<META NAME=\"mxProduct\" CONTENT=\"P\">\n" + std::string(1, '\0') +
                                "<META NAME=\"mxVersion\" CONTENT=\"2\">\n";
    EXPECT_EQ(read(withNul).ProductName, "P");
    EXPECT_EQ(read(withNul).Version, "");
}

// An empty product means that nothing was read, whether the tag was ignored or its value was
// refused.
struct LineCase {
    const char* name;
    std::string line;
    std::string product; // the value read for mxProduct
};

class UpdatePageLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(UpdatePageLine, GivesTheProductValue) {
    EXPECT_EQ(read(GetParam().line).ProductName, GetParam().product);
}

// Lengths on either side of the limit for a value: 254 characters are read whole, while 256 give
// an empty value and not a shortened one.
const std::string k254(254, 'v');
const std::string k256(256, 'v');

// The opening up to the quoted name must match exactly, blanks and case included, while CONTENT is
// found in either case. CONTENT is looked for in the whole line, so a value standing before the
// tag is still taken. Each later line with the same tag overwrites the field, even with an empty
// value.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdatePageLine,
    ::testing::Values(
        LineCase{"Plain", R"(<META NAME="mxProduct" CONTENT="Lumadesk">)", "Lumadesk"},
        LineCase{"LowerCaseMetaNameIgnored", R"(<meta name="mxProduct" content="L">)", ""},
        LineCase{"MixedCaseMetaNameIgnored", R"(<Meta Name="mxProduct" CONTENT="L">)", ""},
        LineCase{"LowerCaseContentFound", R"(<META NAME="mxProduct" content="L">)", "L"},
        LineCase{"TagNameCaseMatters", R"(<META NAME="MXPRODUCT" CONTENT="L">)", ""},
        LineCase{"BlankBeforeEqualsSign", R"(<META NAME ="mxProduct" CONTENT="L">)", ""},
        LineCase{"BlankAfterContentEquals", R"(<META NAME="mxProduct" CONTENT= "L">)", ""},
        LineCase{"SingleQuotedValue", R"(<META NAME="mxProduct" CONTENT='L'>)", ""},
        LineCase{"NoClosingQuoteOnValue", R"(<META NAME="mxProduct" CONTENT="L>)", ""},
        LineCase{"NoContent", R"(<META NAME="mxProduct">)", ""},
        LineCase{"ValueNotTrimmedNorDecoded", R"(<META NAME="mxProduct" CONTENT=" A&amp;B ">)",
                 " A&amp;B "},
        LineCase{"ContentBeforeName", R"(<META CONTENT="first" NAME="mxProduct">)", ""},
        LineCase{"ContentFoundBeforeNameMarker", R"(CONTENT="x" <META NAME="mxProduct">)", "x"},
        LineCase{"Value254", "<META NAME=\"mxProduct\" CONTENT=\"" + k254 + "\">", k254},
        LineCase{"Value256ReadsEmpty", "<META NAME=\"mxProduct\" CONTENT=\"" + k256 + "\">", ""},
        LineCase{"FirstTagOnTheLineOnly",
                 R"(<META NAME="mxVersion" CONTENT="1"><META NAME="mxProduct" CONTENT="L">)", ""},
        LineCase{"SameTagTwiceLastWins",
                 "<META NAME=\"mxProduct\" CONTENT=\"one\">\n<META NAME=\"mxProduct\" "
                 "CONTENT=\"two\">",
                 "two"},
        LineCase{"LaterLineWithoutValueEmptiesIt",
                 "<META NAME=\"mxProduct\" CONTENT=\"one\">\n<META NAME=\"mxProduct\" "
                 "CONTENT=\"two>",
                 ""}),
    [](const auto& info) { return info.param.name; });

// The value stays the same and only the name's length changes, so the second result comes from the
// name alone. The page and the settings use the same long name, which rules out a plain mismatch.
TEST(UpdatePage, ANameWhoseQuoteLiesTooFarIsIgnored) {
    TagInfo tags;
    tags.ProductName = std::string(254, 'n');
    const auto line = [](const std::string& name) {
        return "<META NAME=\"" + name + "\" CONTENT=\"L\">";
    };
    EXPECT_EQ(ReadUpdatePage(line(tags.ProductName), tags).ProductName, "L");
    tags.ProductName = std::string(256, 'n');
    EXPECT_EQ(ReadUpdatePage(line(tags.ProductName), tags).ProductName, "");
}

// The counterpart of the FirstTagOnTheLineOnly row: the same line leaves the product empty but
// does give the version.
TEST(UpdatePage, TheFirstTagOnALineIsTheOneRead) {
    const PageInfo page =
        read(R"(<META NAME="mxVersion" CONTENT="1"><META NAME="mxProduct" CONTENT="L">)");
    EXPECT_EQ(page.Version, "1");
}

// Only the name for Version is replaced in the settings, and the field then takes its value from
// the line that bears the new name.
TEST(UpdatePage, TagNamesComeFromTheSettings) {
    TagInfo tags;
    tags.Version = "versione";
    const PageInfo page = ReadUpdatePage("<META NAME=\"mxVersion\" CONTENT=\"1\">\n"
                                         "<META NAME=\"versione\" CONTENT=\"2\">",
                                         tags);
    EXPECT_EQ(page.Version, "2");
}

} // namespace
} // namespace lumadesk
