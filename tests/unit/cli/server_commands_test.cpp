// scan, list and fetch through the command line, against scripted servers: what goes on the
// wire and what the commands print.
#include "cli_run.h"

#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace lumadesk::cli {
namespace {

using lumadesk::testing::ReadFile;
using lumadesk::testing::ScriptedServer;
using lumadesk::testing::TempFolder;
using test::RunCli;

TEST(ServerCommands, ScanSendsTheIdAndPrintsTheReplyAsUtf8) {
    // The replies are used one per run, in order, so command(0) belongs to the first run and
    // command(1) to the second. Bytes \xab and \xbb are the quotation marks « and » in
    // Windows-1252; the command prints them as UTF-8 and ends the line with a plain newline
    // instead of CRLF.
    ScriptedServer server(
        {{.reply = "Scansione per \xabidpostaz_\xbb avviata\r\n"}, {.reply = "ok\r\n"}});
    const std::string port = std::to_string(server.port());
    // No --id is given here, so the idpostaz_ seen on the wire comes from the program itself.
    const auto run = RunCli({"--port", port, "scan"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "Scansione per \u00abidpostaz_\u00bb avviata\n");
    EXPECT_EQ(server.command(0), "SCN:idpostaz_\r\n");

    // Here the options follow the command word and --id uses the equals form. The letter à arrives
    // as two UTF-8 bytes and goes out as the single byte \xe0.
    EXPECT_EQ(RunCli({"scan", "--id=citt\u00e0", "--port", port}).out, "ok\n");
    EXPECT_EQ(server.command(1), "SCN:citt\xe0\r\n");
}

TEST(ServerCommands, ListPrintsEachEntryOnALineInTheServersOrder) {
    // Two commas in a row are an entry with an empty name, which must stay as an empty line so
    // that the output keeps one line per entry.
    ScriptedServer server({{.reply = "b.jpg,,caff\xe8.gif\r\n"}});
    const auto run =
        RunCli({"--host", "127.0.0.1", "--port", std::to_string(server.port()), "list"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "b.jpg\n\ncaff\u00e8.gif\n");
    EXPECT_EQ(server.command(0), "LST:\r\n");
}

TEST(ServerCommands, FetchStoresTheBareNameInTheFolderAndPrintsItsPath) {
    // The explicit length of 9 keeps the bytes after the NUL: six for GIF89a, then NUL, CR and LF.
    // The closing CRLF is image data here and must reach the file, unlike the line ending of a
    // text reply.
    ScriptedServer server({{.reply = std::string("GIF89a\0\r\n", 9)}});
    TempFolder folder;
    const auto run = RunCli({"--port", std::to_string(server.port()), "--dir",
                             folder.path().string(), "fetch", "2026/caff\u00e8.gif"});
    EXPECT_EQ(run.code, 0) << run.err;
    const auto stored = folder.path() / "caff\u00e8.gif";
    EXPECT_EQ(run.out, stored.string() + "\n");
    EXPECT_EQ(ReadFile(stored), std::string("GIF89a\0\r\n", 9));
    EXPECT_EQ(server.command(0), "PIC:2026/caff\xe8.gif\r\n");
}

// The printed path names the stored file plainly, however the folder was written.
TEST(ServerCommands, FetchPrintsThePathWithoutDotSteps) {
    TempFolder folder;
    std::filesystem::create_directory(folder.path() / "in");
    // Back to the folder the test started in, whatever happens here.
    const struct ReturnTo {
        // The folder is read when returnTo is built, before the change below. Being declared after
        // the TempFolder, returnTo is destroyed first, so the process has left that folder by the
        // time its destructor runs.
        std::filesystem::path folder = std::filesystem::current_path();
        ~ReturnTo() { std::filesystem::current_path(folder); }
    } returnTo;
    std::filesystem::current_path(folder.path());
    // Read back from the system and not copied from folder.path(), because the current folder is
    // reported with symbolic links resolved and the relative cases start from it.
    const auto here = std::filesystem::current_path();
    const struct {
        std::vector<std::string> dirOption;
        std::filesystem::path stored;
    } cases[] = {
        {{}, here / "a.gif"},
        {{"--dir", "."}, here / "a.gif"},
        {{"--dir", "./in/./"}, here / "in" / "a.gif"},
        {{"--dir", (here / "in" / ".").string()}, here / "in" / "a.gif"},
    };
    for (const auto& [dirOption, stored] : cases) {
        // Cases one and two store the same path, as do three and four, so the later one of each
        // pair also fetches over an existing file.
        ScriptedServer server({{.reply = "GIF89a"}});
        std::vector<std::string> words = {"--port", std::to_string(server.port())};
        words.insert(words.end(), dirOption.begin(), dirOption.end());
        words.insert(words.end(), {"fetch", "a.gif"});
        const auto run = RunCli(words);
        EXPECT_EQ(run.code, 0) << run.err;
        EXPECT_EQ(run.out, stored.string() + "\n");
        EXPECT_EQ(ReadFile(stored), "GIF89a");
    }
}

} // namespace
} // namespace lumadesk::cli
