#include "base/ascii_case.h"

#include <gtest/gtest.h>

using namespace lumadesk;

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
    EXPECT_EQ(AsciiLowered("Scan_ÀÉ.JPG[Z]@"), "scan_ÀÉ.jpg[z]@");
    // Windows-1252 capitals (0xC0..0xDE) stay apart from their small letters (0xE0..0xFE).
    EXPECT_FALSE(AsciiEqualsIgnoringCase("\xC0", "\xE0"));
    EXPECT_TRUE(AsciiEqualsIgnoringCase("LocalHost", "localhost"));
    EXPECT_FALSE(AsciiEqualsIgnoringCase("localhost", "localhost."));
}

TEST(AsciiCase, PrefixesAndSearchIgnoreCaseOnBothSides) {
    EXPECT_TRUE(AsciiStartsWithIgnoringCase("Content-Length: 12", "CONTENT-length:"));
    EXPECT_TRUE(AsciiStartsWithIgnoringCase("http://host", "HTTP://"));
    EXPECT_FALSE(AsciiStartsWithIgnoringCase("HTTP", "HTTP/"));
    EXPECT_EQ(AsciiFindIgnoringCase("<meta content=\"x\">", "CONTENT="), 6u);
    EXPECT_EQ(AsciiFindIgnoringCase("<meta name=\"x\">", "CONTENT="), std::string_view::npos);
    // An empty needle is found at the start, as std::string_view::find has it, even in an
    // empty text.
    EXPECT_EQ(AsciiFindIgnoringCase("abc", ""), 0u);
    EXPECT_EQ(AsciiFindIgnoringCase("", ""), 0u);
    EXPECT_EQ(AsciiFindIgnoringCase("", "a"), std::string_view::npos);
}
