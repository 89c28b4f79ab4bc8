// lumadesk-cli's command line as main runs it: help, version, usage errors and failure lines.
#include "cli_run.h"

#include "tests/support/free_port.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace lumadesk::cli {
namespace {

using test::CliRun;
using test::RunCli;

TEST(CliHelp, DescribesEveryCommandWithItsOptionsAndTheirDefaults) {
    const CliRun help = RunCli({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.err, "");
    // The fragments may appear anywhere in the text, so wording around them can change freely; a
    // missing one is named in the failure output.
    for (const char* expected :
         {"usage: lumadesk-cli [--host H] [--port P] [--id ID] scan\n",
          "       lumadesk-cli [--host H] [--port P] list\n",
          "       lumadesk-cli [--host H] [--port P] [--dir D] fetch ENTRY\n",
          "       lumadesk-cli render [--trace] FILE [OUT.png]\n",
          "       lumadesk-cli version FILE\n", "       lumadesk-cli update-check URL VERSION\n",
          "  scan\n", "  fetch ENTRY\n", "  update-check URL VERSION\n", "(default: 127.0.0.1)",
          "(default: 8090)", "(default: idpostaz_)", "(default: the current folder)",
          "2 bad arguments"}) {
        EXPECT_NE(help.out.find(expected), std::string::npos) << expected;
    }
    // Comparing with the complete first output is stricter than the fragments above: both
    // spellings must give the same bytes.
    EXPECT_EQ(RunCli({"-h"}).out, help.out);
    // Flags may stand anywhere, as options do.
    EXPECT_EQ(RunCli({"--port", "9000", "--help"}).out, help.out);
}

TEST(CliHelp, ACommandsHelpShowsOnlyItsOwnOptions) {
    const CliRun fetch = RunCli({"fetch", "--help"});
    EXPECT_EQ(fetch.code, 0);
    // rfind with position 0 can match at the very start alone, so a result of 0 means "begins
    // with".
    EXPECT_EQ(
        fetch.out.rfind("usage: lumadesk-cli [--host H] [--port P] [--dir D] fetch ENTRY\n", 0), 0u)
        << fetch.out;
    EXPECT_NE(fetch.out.find("(default: the current folder)"), std::string::npos);
    EXPECT_EQ(fetch.out.find("--id"), std::string::npos);
    EXPECT_EQ(fetch.out.find("render"), std::string::npos);
    // The flag before the command must give the same text as after it, so a leading -h may not
    // fall back to the general help.
    EXPECT_EQ(RunCli({"-h", "fetch"}).out, fetch.out);

    const CliRun render = RunCli({"render", "-h"});
    EXPECT_EQ(render.out.rfind("usage: lumadesk-cli render [--trace] FILE [OUT.png]\n", 0), 0u);
    EXPECT_EQ(render.out.find("--host"), std::string::npos);
}

TEST(CliHelp, EveryLineFitsAnEightyColumnTerminal) {
    // Starts with the general help; the loop below adds the help of each of the six commands.
    std::vector<std::string> texts = {RunCli({"--help"}).out};
    for (const char* command : {"scan", "list", "fetch", "render", "version", "update-check"}) {
        texts.push_back(RunCli({command, "--help"}).out);
    }
    for (const auto& text : texts) {
        std::size_t start = 0;
        // Walks from newline to newline: for "ab\ncde\n" it measures 0 to 2, then 3 to 6, giving
        // lengths 2 and 3. Text after the last newline would not be measured.
        for (std::size_t end = text.find('\n'); end != std::string::npos;
             start = end + 1, end = text.find('\n', start)) {
            // A limit of 79 leaves the last column free. The length is in bytes, so a non-ASCII
            // character would count more than once.
            EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
        }
    }
}

TEST(CliVersion, PrintsTheProgramsVersion) {
    // The version macro must expand to a string literal, because it is joined with its neighbours
    // at compile time.
    EXPECT_EQ(RunCli({"--version"}).out, "lumadesk-cli " LUMADESK_PROJECT_VERSION "\n");
    EXPECT_EQ(RunCli({"--version"}).code, 0);
}

// Each bad command line: exit code 2, nothing on standard output, and one line naming the
// problem and where the usage is.
TEST(CliUsageErrors, OneLineWithTheProblemAndTheUsage) {
    // This ending is expected when the problem is met before a command is known, the others once
    // it is: "-x list" ends with the general hint, "list -x" with the usage of list.
    const std::string general = " (lumadesk-cli --help shows the usage)\n";
    const std::string fetchUsage =
        " (usage: lumadesk-cli [--host H] [--port P] [--dir D] fetch ENTRY)\n";
    const std::string scanUsage = " (usage: lumadesk-cli [--host H] [--port P] [--id ID] scan)\n";
    const std::string renderUsage = " (usage: lumadesk-cli render [--trace] FILE [OUT.png])\n";
    // `line` leaves out the "lumadesk-cli: " prefix. The rows also fix how odd input is shown: the
    // control byte 0x1B and the lone byte 0xE8, which is no valid UTF-8, appear as \x1B and \xE8,
    // whereas U+4E2D is valid text and is printed as it stands, though Windows-1252 has no place
    // for it.
    const struct {
        std::vector<std::string> words;
        std::string line;
    } cases[] = {
        {{}, "no command given" + general},
        {{"--port"}, "option --port needs a value" + general},
        {{"--colour", "red", "list"}, "unknown option --colour" + general},
        {{"--help=yes"}, "option --help takes no value" + general},
        {{"--version", "list"}, "--version stands alone" + general},
        {{"frobnicate"},
         "unknown command frobnicate (commands: scan, list, fetch, render, version, "
         "update-check)\n"},
        {{"help"},
         "unknown command help (commands: scan, list, fetch, render, version, update-check)\n"},
        {{"list\x1b[2J"},
         "unknown command list\\x1B[2J (commands: scan, list, fetch, render, version, "
         "update-check)\n"},
        {{"fetch"}, "fetch takes 1 argument" + fetchUsage},
        {{"fetch", "a.jpg", "b.jpg"}, "fetch takes 1 argument" + fetchUsage},
        {{"fetch", ""}, "fetch takes no empty argument" + fetchUsage},
        {{"--dir", "", "fetch", "x.jpg"}, "--dir needs a folder" + fetchUsage},
        {{"fetch", "caff\xe8.jpg"},
         "ENTRY \"caff\\xE8.jpg\" is not UTF-8 text that Windows-1252 can carry" + fetchUsage},
        {{"fetch", "\u4e2d.jpg"},
         "ENTRY \"\u4e2d.jpg\" is not UTF-8 text that Windows-1252 can carry" + fetchUsage},
        {{"--id", "\u0101", "scan"},
         "--id \"\u0101\" is not UTF-8 text that Windows-1252 can carry" + scanUsage},
        {{"--dir", "x", "scan"}, "scan takes no option --dir" + scanUsage},
        {{"list", "x"},
         "list takes no arguments (usage: lumadesk-cli [--host H] [--port P] list)\n"},
        // A dash word where the command takes no argument is an option the program lacks.
        {{"list", "-x"}, "unknown option -x (usage: lumadesk-cli [--host H] [--port P] list)\n"},
        {{"-x", "list"}, "unknown option -x" + general},
        {{"fetch", "-x", "a.jpg"}, "unknown option -x" + fetchUsage},
        {{"list", "--", "-x"},
         "list takes no arguments (usage: lumadesk-cli [--host H] [--port P] list)\n"},
        {{"render"}, "render takes 1 or 2 arguments" + renderUsage},
        {{"render", "a.bmp", "b.png", "c"}, "render takes 1 or 2 arguments" + renderUsage},
        {{"render", ""}, "render takes no empty argument" + renderUsage},
        {{"--port", "1", "render", "a.bmp"}, "render takes no option --port" + renderUsage},
        {{"version"}, "version takes 1 argument (usage: lumadesk-cli version FILE)\n"},
        {{"update-check", "", "1.0"},
         "update-check takes no empty argument (usage: lumadesk-cli update-check URL VERSION)\n"},
        {{"update-check", "http://h/p"},
         "update-check takes 2 arguments (usage: lumadesk-cli update-check URL VERSION)\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.words);
        EXPECT_EQ(run.code, 2) << c.line;
        EXPECT_EQ(run.out, "") << c.line;
        // Equality over the complete stream, final newline included, also rules out a second line
        // of output.
        EXPECT_EQ(run.err, "lumadesk-cli: " + c.line);
    }
}

// A CR LF pair becomes one space, while a CR or LF outside such a pair is written as \x0D or \x0A.
// In "a\rb\nc\n\r" the last two stand in the wrong order for a pair, so both are escaped;
// "\r\n\r\n" gives two spaces after the one that follows the colon.
TEST(CliFailureLine, NamesTheProgramAndKeepsToOneLine) {
    const struct {
        std::string message;
        std::string line;
    } cases[] = {
        {"Socket Error # 10061\r\nConnection refused.",
         "lumadesk-cli: Socket Error # 10061 Connection refused.\n"},
        {"a\rb\nc\n\r", "lumadesk-cli: a\\x0Db\\x0Ac\\x0A\\x0D\n"},
        {"\r\n\r\n", "lumadesk-cli:   \n"},
        {"", "lumadesk-cli: \n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureLine(c.message), c.line);
    }
}

// These command lines are well formed, so the failure comes from carrying them out and the code is
// 1, not the 2 of a usage error. A port that is no number belongs here too.
TEST(CliFailures, TheOperationsMessageOnOneLineAndExitOne) {
    // Both rows that expect a refusal share this port, which must stay unused until they have run.
    const std::string closed = std::to_string(lumadesk::testing::ClosedPort());
    const struct {
        std::vector<std::string> words;
        std::string err;
    } cases[] = {
        {{"--port", closed, "list"}, "lumadesk-cli: Socket Error # 10061 Connection refused.\n"},
        // "--" ends the options: "-h" is the entry to fetch, not a request for help.
        {{"--port", closed, "fetch", "--", "-h"},
         "lumadesk-cli: Socket Error # 10061 Connection refused.\n"},
        {{"--port", "porta", "scan"}, "lumadesk-cli: 'porta' is not a valid integer value\n"},
        {{"--port", "8\n90", "scan"}, "lumadesk-cli: '8\\x0A90' is not a valid integer value\n"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.words);
        EXPECT_EQ(run.code, 1) << c.err;
        EXPECT_EQ(run.out, "");
        // The line break in "8\n90" has to come out as \x0A, which keeps the message on one line.
        EXPECT_EQ(run.err, c.err);
    }
}

} // namespace
} // namespace lumadesk::cli
