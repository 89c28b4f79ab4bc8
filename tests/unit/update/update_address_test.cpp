/*
 * Checks how an update address is split into host and path, and how ProductInfo completes an
 * address without a scheme. The split is tested with a table of accepted and refused addresses,
 * the completion by setting and reading back one object.
 */
#include "update/core/update_address.h"
#include "update/core/web_update_agent.h"

#include <gtest/gtest.h>

namespace lumadesk {
namespace {

struct AddressCase {
    const char* address;
    const char* host; // nullptr: not usable
    const char* path;
};

class UpdateAddressSplit : public ::testing::TestWithParam<AddressCase> {};

TEST_P(UpdateAddressSplit, GivesHostAndPath) {
    const auto split = SplitUpdateAddress(GetParam().address);
    // Refused addresses end here, because split holds nothing to look into.
    if (GetParam().host == nullptr) {
        EXPECT_FALSE(split) << GetParam().address;
        return;
    }
    ASSERT_TRUE(split) << GetParam().address;
    EXPECT_EQ(split->host, GetParam().host);
    EXPECT_EQ(split->path, GetParam().path);
}

// The scheme may be missing or in mixed case, and the path keeps its query, double slashes and
// dots unchanged. Other schemes, ports, user names, blanks and a missing host or path are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateAddressSplit,
    ::testing::Values(
        AddressCase{"http://www.orvex.example/downloads/orvex/updates/vudovozirarar.html",
                    "www.orvex.example", "/downloads/orvex/updates/vudovozirarar.html"},
        AddressCase{"HtTp://h/p?q=1", "h", "/p?q=1"}, AddressCase{"h/", "h", "/"},
        AddressCase{"http://h//a/../b", "h", "//a/../b"},
        AddressCase{"https://h/p", nullptr, nullptr}, AddressCase{"ftp://h/p", nullptr, nullptr},
        AddressCase{"http://h:8080/p", nullptr, nullptr}, AddressCase{"http://h", nullptr, nullptr},
        AddressCase{"http:///p", nullptr, nullptr},
        AddressCase{"/relative/page.html", nullptr, nullptr},
        AddressCase{"http://user@h/p", nullptr, nullptr},
        AddressCase{"http://h h/p", nullptr, nullptr}, AddressCase{"", nullptr, nullptr}));

TEST(ProductInfoUrl, PutsTheSchemeInFrontWhenItIsMissing) {
    ProductInfo info;
    EXPECT_EQ(info.URL(), "http://");
    info.SetURL("www.orvex.example/p.html");
    EXPECT_EQ(info.URL(), "http://www.orvex.example/p.html");
    info.SetURL("HTTP://h/p");
    EXPECT_EQ(info.URL(), "HTTP://h/p");
    info.SetURL("https://h/p");
    EXPECT_EQ(info.URL(), "http://https://h/p");
    info.SetURL("http:/");
    EXPECT_EQ(info.URL(), "http://http:/");
    EXPECT_EQ(ProductInfo{}.Version, "0.0.0.0");
}

} // namespace
} // namespace lumadesk
