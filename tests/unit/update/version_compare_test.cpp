#include "update/core/version_compare.h"

#include <gtest/gtest.h>

namespace lumadesk {
namespace {

struct CompareCase {
    const char* inUse;
    const char* announced;
    bool newer;
};

class VersionCompare : public ::testing::TestWithParam<CompareCase> {};

TEST_P(VersionCompare, FollowsTheStandardRule) {
    EXPECT_EQ(IsNewerVersion(GetParam().inUse, GetParam().announced), GetParam().newer)
        << GetParam().inUse << " against " << GetParam().announced;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionCompare,
    ::testing::Values(
        CompareCase{"1.2.3.4", "1.2.10.0", true}, // numbers, not text
        CompareCase{"1.2.10.0", "1.2.9.99", false}, CompareCase{"1.0.0.32", "1.0.0.32", false},
        CompareCase{"0.0.0.0", "0.0.0.1", true}, CompareCase{"0.0.0.0", "1.0.0.0", true},
        CompareCase{"2.0.0.0", "1.9.9.9", false},
        CompareCase{"1.2", "1.2.1", false},       // only as many parts as in use
        CompareCase{"1.2.3.0", "1.2.3", true},    // the announced 3 meets the 0
        CompareCase{"1.2.3.4", "1.2.3", false},   // 3 is below 4
        CompareCase{"1.2.3.4", "1.2.x.9", false}, // not a number: 0
        CompareCase{"1.2.x.4", "1.2.0.5", true}, CompareCase{"1", "2", true},
        CompareCase{"1.2.3.4", "1.2.3a.9", false}, // a number with more after it: 0, not 3
        CompareCase{"1.2.3a.4", "1.2.1.0", true}, CompareCase{"", "", false},
        CompareCase{"", "1", true}, CompareCase{"1.0", "", false},
        CompareCase{"1.0.0.0", "01.00.00.01", true}, CompareCase{"1.0", "1.-1", false},
        CompareCase{"1.99999999999", "1.5", true})); // too big: 0

} // namespace
} // namespace lumadesk
