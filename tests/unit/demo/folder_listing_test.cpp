#include "tools/lumahost-demo/folder_listing.h"

#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <future>
#include <thread>

namespace lumadesk::demo {
namespace {

using lumadesk::testing::TempFolder;
using lumadesk::testing::WriteFile;

std::vector<std::string> listed(FolderListing& listing) {
    std::promise<std::vector<std::string>> names;
    listing.Request([&names](FolderListing::Names ready) { names.set_value(*ready); });
    return names.get_future().get();
}

// Sets the folder's time into the past, as a folder looks that nobody changed for a while.
void ageFolder(const std::filesystem::path& folder, time_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, folder.c_str(), times, 0), 0);
}

TEST(FolderListing, AnUnchangedFolderIsNotScannedAgainAndAChangeIsSeenAtOnce) {
    TempFolder folder;
    WriteFile(folder.path() / "a.jpg", "a");
    ageFolder(folder.path(), 1'000'000);
    const ImageFolder images(folder.path());
    FolderListing listing(images);

    EXPECT_EQ(listed(listing), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(listed(listing), std::vector<std::string>{"a.jpg"});
    EXPECT_EQ(listing.Scans(), 1u);

    // Within the same tick of the file system's clock, then later.
    WriteFile(folder.path() / "b.jpg", "b");
    EXPECT_EQ(listed(listing).size(), 2u);
    std::filesystem::remove(folder.path() / "a.jpg");
    EXPECT_EQ(listed(listing), std::vector<std::string>{"b.jpg"});
    ageFolder(folder.path(), 2'000'000);
    EXPECT_EQ(listed(listing), std::vector<std::string>{"b.jpg"});
}

TEST(FolderListing, ARecentlyChangedFolderIsScannedForEachRequest) {
    // Its time may not move for a change made in the same tick, so it is not trusted yet.
    TempFolder folder;
    WriteFile(folder.path() / "a.jpg", "a");
    const ImageFolder images(folder.path());
    FolderListing listing(images);
    listed(listing);
    listed(listing);
    EXPECT_EQ(listing.Scans(), 2u);
}

TEST(FolderListing, RequestsAnsweredFromTheListingThreadDoNotHoldTheCaller) {
    TempFolder folder;
    for (int i = 0; i < 50; ++i) {
        WriteFile(folder.path() / ("p" + std::to_string(i) + ".gif"), "p");
    }
    const ImageFolder images(folder.path());
    FolderListing listing(images);
    const auto caller = std::this_thread::get_id();
    std::promise<std::thread::id> answeredOn;
    listing.Request([&](FolderListing::Names names) {
        EXPECT_EQ(names->size(), 50u);
        answeredOn.set_value(std::this_thread::get_id());
    });
    EXPECT_NE(answeredOn.get_future().get(), caller);
}

} // namespace
} // namespace lumadesk::demo
