// version and update-check through the command line.
#include "cli_run.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace lumadesk::cli {
namespace {

using test::RunCli;

// The test program links the build's version note, so it reads its own version back.
TEST(VersionCommand, PrintsTheVersionTextOfTheFile) {
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const auto own = RunCli({"version", self});
    EXPECT_EQ(own.code, 0);
    EXPECT_EQ(own.out, LUMADESK_PROJECT_VERSION "\n");
    const auto missing = RunCli({"version", "/nonexistent/zadeduzezuvar.exe"});
    EXPECT_EQ(missing.code, 0);
    EXPECT_EQ(missing.out, "0.0.0.0\n");
    EXPECT_EQ(missing.err, "");
}

// An address that cannot be fetched fails before any connection, so this runs anywhere.
TEST(UpdateCheckCommand, PrintsEventsThenTheEightValues) {
    const auto run = RunCli({"update-check", "http://h:8080/p", "1.0"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "OnBeforeGetInfo\nOnDownloadError\nOnAfterGetInfo\nOnDownloadError\n"
                       "PageInfo.ProductName=\nPageInfo.ClientFileName=\nPageInfo.Version=\n"
                       "PageInfo.Author=\nPageInfo.Email=\nPageInfo.Download=\n"
                       "PageInfo.Redirection=\nPageInfo.RunParameters=\n");
}

} // namespace
} // namespace lumadesk::cli
