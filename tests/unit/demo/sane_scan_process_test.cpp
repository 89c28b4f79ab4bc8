/*
 * Runs SaneScanner with shell scripts as its scanning child and checks what the child receives and
 * what becomes of its page when it succeeds, fails, hangs, dies or is stopped. Each test writes a
 * script through the fixture, calls Scan with a station and a stop token, then looks into the
 * served folder. The scripts show the child's side of the exchange: the page goes to the path in
 * the second argument, and the answer on standard output is ok, error with a text, or cancelled.
 */
#include "base/failure.h"
#include "tests/support/temp_folder.h"
#include "tools/lumahost-demo/sane_scanner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace lumadesk::demo {
namespace {

using namespace std::chrono_literals;
using lumadesk::testing::ReadFile;
using lumadesk::testing::TempFolder;
namespace fs = std::filesystem;

// A stand-in for the server's own executable in its scanning-child role: a shell script that
// gets the same arguments and standard input.
class ScanChild : public ::testing::Test {
protected:
    fs::path served() const { return m_folder.path() / "served"; }

    // The child's patience is short here: every test ends its children within a second.
    SaneScanner scannerRunning(const std::string& script) {
        // The folder must exist before servedFiles walks it, since directory_iterator throws on a
        // missing one. The script is put beside it, not inside, so that it does not count as a
        // served file.
        fs::create_directories(served());
        const fs::path program = m_folder.path() / "child.sh";
        // The stream is a temporary, closed at the end of this statement. The system can refuse to
        // run a program that is still open for writing.
        std::ofstream(program) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(program, fs::perms::owner_all);
        // The quality is left at its default, which the first test sees as 85 on the command line.
        SaneSettings settings;
        settings.device = "test:0";
        settings.resolution = 150;
        settings.mode = ScanMode::Gray;
        settings.source = "ADF Front";
        settings.options = {{"br-x", "20"}, {"read-delay", "yes"}};
        return SaneScanner(served(), settings, program, {.release = 300ms, .cancel = 300ms});
    }

    std::vector<std::string> servedFiles() const {
        std::vector<std::string> names;
        // Part files are listed too, so an empty result also means that no unfinished page was
        // left behind.
        for (const auto& entry : fs::directory_iterator(served())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    TempFolder m_folder;
};

template <typename F> std::chrono::milliseconds timed(F&& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

TEST_F(ScanChild, GetsThePartPathAndTheSettingsAsOptionsAndTheStationOnItsInput) {
    // Reports its own command line and input as the failure text.
    SaneScanner scanner =
        scannerRunning(R"sh(printf 'error '; printf '|%s' "$@"; printf '|in=%s' "$(cat)")sh");
    // The script's printf repeats its format for each argument, which puts a bar before every one.
    // Its cat returns only at end of input, so the scanner must close the child's standard input
    // after writing the station.
    std::stop_source stop;
    try {
        // The station holds a control byte and a blank, and must arrive unchanged through the
        // input.
        scanner.Scan({"post\x01 7", stop.get_token()});
        FAIL() << "the child's failure did not come through";
    } catch (const Failure& failure) {
        const std::string text = failure.what();
        ASSERT_TRUE(text.starts_with("|--scan-page-into|")) << text;
        // The search from position 1 finds the bar after --scan-page-into, and the path runs from
        // there to the next bar.
        const std::size_t partStart = text.find('|', 1) + 1;
        const std::string part = text.substr(partStart, text.find('|', partStart) - partStart);
        EXPECT_EQ(fs::path(part).parent_path(), served()) << text;
        EXPECT_TRUE(part.ends_with(".jpg.part")) << text;
        EXPECT_NE(text.find("|--scanner|test:0|--resolution|150|--mode|Gray|--quality|85|"
                            "--source|ADF Front|--scanner-option|br-x=20|"
                            "--scanner-option|read-delay=yes|in=post\x01 7"),
                  std::string::npos)
            << text;
    }
    EXPECT_TRUE(servedFiles().empty());
}

TEST_F(ScanChild, ItsPageIsPublishedOnceItAnswersWhileItStillReleasesTheDevice) {
    SaneScanner scanner =
        scannerRunning(R"sh(printf 'page' > "$2"; printf ok; exec >&-; sleep 30)sh");
    std::stop_source stop;
    std::string name;
    // The script closes its output after ok but sleeps for 30 s, so a limit of 5 s proves that
    // Scan does not wait for the process to end by itself.
    EXPECT_LT(timed([&] { name = scanner.Scan({"p", stop.get_token()}); }), 5s);
    // The returned name is the only file left, so the part file has become the page and was not
    // copied.
    EXPECT_EQ(servedFiles(), std::vector<std::string>{name});
    EXPECT_EQ(ReadFile(served() / name), "page");
}

TEST_F(ScanChild, ADeviceThatHangsAfterItsAnswerCostsOnlyTheChild) {
    // Answers with the device's failure, then never lets the device go (ignoring SIGTERM too).
    SaneScanner scanner = scannerRunning(
        R"sh(trap '' TERM; printf 'error scansione interrotta dallo scanner test:0: Scanner cover is open'; exec >&-; while :; do sleep 1; done)sh");
    std::stop_source stop;
    // The second round starts right after a child that hung, which shows that one stuck child does
    // not block later scans. With 300 ms each for release and cancel, 3 s leaves ample room.
    for (int scan = 0; scan < 2; ++scan) {
        const auto took = timed([&] {
            EXPECT_THROW(
                {
                    try {
                        scanner.Scan({"p", stop.get_token()});
                    } catch (const Failure& failure) {
                        EXPECT_STREQ(failure.what(), "scansione interrotta dallo scanner test:0: "
                                                     "Scanner cover is open");
                        // Thrown again so that EXPECT_THROW still sees the Failure after its text
                        // has been compared.
                        throw;
                    }
                },
                Failure);
        });
        // The second scan waits for the first child's release and cancel times only.
        EXPECT_LT(took, 3s) << scan;
    }
    EXPECT_TRUE(servedFiles().empty());
}

TEST_F(ScanChild, AChildThatDiesWithoutAnAnswerIsAFailureAndLeavesNoFile) {
    // The child has written half a page but dies before answering, so the existence of the file
    // must not be taken for success.
    SaneScanner scanner = scannerRunning(R"sh(printf 'half' > "$2"; kill -SEGV $$)sh");
    std::stop_source stop;
    try {
        scanner.Scan({"p", stop.get_token()});
        FAIL() << "a dead child passed for a scan";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "la scansione dallo scanner test:0 si e' interrotta");
    }
    EXPECT_TRUE(servedFiles().empty());
}

TEST_F(ScanChild, AStoppedJobEndsTheChildAndLeavesNoFile) {
    // Writes part of a page, then scans on until SIGTERM, which it answers as a cancelled scan.
    SaneScanner scanner = scannerRunning(
        R"sh(trap 'printf cancelled; exit 0' TERM; printf 'half' > "$2"; while :; do sleep 0.05; done)sh");
    std::stop_source stop;
    std::thread stopper([&] {
        // Gives the script time to set its trap and write the half page before the stop arrives.
        std::this_thread::sleep_for(300ms);
        stop.request_stop();
    });
    // An ASSERT here could return before the join, and destroying a thread that is still joinable
    // ends the whole program.
    EXPECT_THROW(scanner.Scan({"p", stop.get_token()}), ScanCancelled);
    stopper.join();
    EXPECT_TRUE(servedFiles().empty());
}

} // namespace
} // namespace lumadesk::demo
