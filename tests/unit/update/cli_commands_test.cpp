/*
 * Runs the version and update-check commands in-process, with string streams in place of standard
 * output and error, and compares the text and the return code. A wrong argument count gives 2 and
 * writes only to the error stream. A file or page that cannot be read is not an error to these
 * commands: they return 0 and print zeros or empty values.
 */
#include "update/core/cli_commands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

namespace lumadesk {
namespace {

TEST(CliCommands, VersionPrintsTheVersionTextOfTheFile) {
    std::ostringstream out;
    std::ostringstream err;
    // The link resolves to the running test program, so the version expected below is the one
    // built into this binary.
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    EXPECT_EQ(RunVersionCommand({self}, out, err), 0);
    EXPECT_EQ(out.str(), "1.0.0.32\n");
    out.str("");
    EXPECT_EQ(RunVersionCommand({"/nonexistent/zadeduzezuvar.exe"}, out, err), 0);
    EXPECT_EQ(out.str(), "0.0.0.0\n");
    EXPECT_TRUE(err.str().empty());
}

TEST(CliCommands, WrongArgumentCountsAreUsageErrors) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunVersionCommand({}, out, err), 2);
    EXPECT_EQ(RunVersionCommand({"a", "b"}, out, err), 2);
    EXPECT_EQ(RunUpdateCheckCommand({"http://h/p"}, out, err), 2);
    EXPECT_EQ(RunUpdateCheckCommand({"http://h/p", "1.0", "x"}, out, err), 2);
    EXPECT_TRUE(out.str().empty());
    EXPECT_FALSE(err.str().empty());
}

// An address that cannot be fetched fails before any connection, so this runs anywhere.
TEST(CliCommands, UpdateCheckPrintsEventsThenTheEightValues) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunUpdateCheckCommand({"http://h:8080/p", "1.0"}, out, err), 0);
    EXPECT_EQ(out.str(), "OnBeforeGetInfo\nOnDownloadError\nOnAfterGetInfo\nOnDownloadError\n"
                         "PageInfo.ProductName=\nPageInfo.ClientFileName=\nPageInfo.Version=\n"
                         "PageInfo.Author=\nPageInfo.Email=\nPageInfo.Download=\n"
                         "PageInfo.Redirection=\nPageInfo.RunParameters=\n");
}

} // namespace
} // namespace lumadesk
