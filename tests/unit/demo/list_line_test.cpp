/*
 * Checks the line ListLine builds from image names, mostly by reading it back with SplitImageList,
 * the panel's own parser. ListLine also reports through its second argument how many names it put
 * in, which falls short of the input when the line would grow too long.
 */
#include "tools/lumahost-demo/request.h"

#include "server_link/image_list.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace lumadesk::demo {
namespace {

// What the panel makes of the list line: the names must come back as they are, in a set.
TEST(ListLine, NamesWithBlanksAtTheirEndsReachThePanelIntact) {
    const std::vector<std::vector<std::string>> cases = {
        {"plain.jpg", "b.jpg"},
        {" lead.jpg", "plain.jpg"},
        {"plain.jpg", "trail .jpg"},
        {" both .jpg"},
        {" lead.jpg", " lead2.jpg", "trail .jpg"},
    };
    for (const auto& names : cases) {
        std::size_t listed = 0;
        const std::string line = ListLine(names, listed);
        ASSERT_TRUE(line.ends_with("\r\n"));
        EXPECT_EQ(listed, names.size());
        auto received = SplitImageList(line.substr(0, line.size() - 2));
        // The line may carry empty entries besides the names, and the names in another order, so
        // neither counts in the comparison.
        std::erase(received, std::string());
        auto expected = names;
        std::ranges::sort(received);
        std::ranges::sort(expected);
        EXPECT_EQ(received, expected) << line;
    }
}

TEST(ListLine, TheNewestNameWithoutALeadingBlankComesFirst) {
    std::size_t listed = 0;
    EXPECT_EQ(ListLine({" new.jpg", "older.jpg", "oldest.jpg"}, listed),
              "older.jpg, new.jpg,oldest.jpg\r\n");
}

TEST(ListLine, TheLineKeepsWithinThePanelLimitWithItsGuards) {
    // Each name takes 21 bytes and a comma, so all 2000 would need about 44,000.
    const std::vector<std::string> names(2000, std::string(20, 'x') + " ");
    std::size_t listed = 0;
    const std::string line = ListLine(names, listed);
    // The limit counts the line with its CR but without the final LF.
    EXPECT_LE(line.size() - 1, kMaxReplyLine);
    EXPECT_LT(listed, names.size());
}

} // namespace
} // namespace lumadesk::demo
