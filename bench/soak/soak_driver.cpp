// Soak and fault run of the panel's server-link code: thousands of operations, mixed, against
// lumahost-demo and a faulty server, all in this one process, so that leaked descriptors or
// memory show up in its own figures. Every stored file is checked byte for byte.
#include "base/failure.h"
#include "server_link/server_operations.h"
#include "server_link/tcp_client.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace lumadesk;
namespace fs = std::filesystem;

// main fills this by position from the command line, so the field order is the argument order. The
// three ports are all strings, and swapping two of them would still compile.
struct Options {
    std::string demoPort;
    std::string faultyPort;
    std::string refusedPort;
    fs::path demoFolder;
    fs::path storeFolder;
    int operations = 10000;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The bytes the faulty server sends before it resets a file reply of n bytes.
std::string faultPattern(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        // The period of 251 is prime, so it never lines up with power-of-two buffers: byte 4096 is
        // 80, not 0, and a block lost or repeated in transfer shows up in the comparison.
        bytes[i] = static_cast<char>(i % 251);
    }
    return bytes;
}

// The count includes the descriptor that the directory iterator itself holds on /proc/self/fd.
// Every call adds the same one, so differences between calls stay meaningful.
std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            // Skips the six characters of the label; stol then passes over the leading blanks and
            // stops at the unit.
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// Holds one run: two clients that live through all operations, the latest demo listing and the
// outcome counters. run() draws a number for each operation, step() turns it into a request, and
// expectOk() or expectFailure() counts the result.
class Soak {
public:
    explicit Soak(Options options)
        : m_options(std::move(options)), m_client(demoTimeouts()),
          m_faultyClient(faultyTimeouts()) {}

    int run() {
        fs::create_directories(m_options.storeFolder);
        // Fills the list that fetchFromDemo() picks from, so it must come before the loop. It runs
        // outside expectOk(), so a failure here ends the whole run.
        refreshDemoList();
        const auto startFds = openDescriptors();
        const auto startRss = residentKiB();
        const auto started = std::chrono::steady_clock::now();
        std::uniform_int_distribution<int> pick(0, 99);
        // The allocator settles during the first operations (the largest file read for checking
        // stays cached by malloc), so growth is judged from the end of a warm-up tenth.
        const int warmUp = m_options.operations / 10;
        std::size_t warmFds = startFds;
        long warmRss = startRss;
        for (int i = 0; i < m_options.operations; ++i) {
            // With 10000 operations the sample is taken at i = 1000, after 1000 steps. Below ten
            // operations warmUp is 0 and the sample precedes the first step.
            if (i == warmUp) {
                warmFds = openDescriptors();
                warmRss = residentKiB();
            }
            step(pick(m_random));
        }
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        // Closed before the final figures, so that a connection still held by a client is not
        // counted as a descriptor left open.
        m_client.CloseClient();
        m_faultyClient.CloseClient();
        std::printf("operations %d in %.1f s: %.0f per second\n", m_options.operations,
                    elapsed.count(), m_options.operations / elapsed.count());
        std::printf("open descriptors: start %zu, after %d operations %zu, end %zu\n", startFds,
                    warmUp, warmFds, openDescriptors());
        std::printf("resident memory: start %ld KiB, after %d operations %ld KiB, end %ld KiB\n",
                    startRss, warmUp, warmRss, residentKiB());
        std::printf("files verified: %d stored, %d partial; mismatches %d\n", m_verifiedStored,
                    m_verifiedPartial, m_mismatches);
        std::printf("outcomes: %d ok, %d expected failures, %d unexpected\n", m_ok,
                    m_expectedFailures, m_unexpected);
        // Only wrong bytes and unexpected outcomes decide the exit status; descriptor and memory
        // growth is printed for the reader to judge.
        return m_mismatches == 0 && m_unexpected == 0 ? 0 : 1;
    }

private:
    // The demo server may take a while to draw a page on a busy machine; the silent faulty
    // server is given up on quickly, where the real limit is minutes.
    static ClientTimeouts demoTimeouts() {
        return ClientTimeouts{.connect = std::chrono::seconds(5),
                              .replySilence = std::chrono::seconds(30)};
    }
    static ClientTimeouts faultyTimeouts() {
        return ClientTimeouts{.connect = std::chrono::seconds(5),
                              .replySilence = std::chrono::milliseconds(150)};
    }

    ServerSettings demo() const { return {"127.0.0.1", m_options.demoPort, "soak"}; }
    ServerSettings faulty(const std::string& id = "") const {
        return {"127.0.0.1", m_options.faultyPort, id};
    }

    // Each threshold is the running sum of percentages: 40 demo fetches, 18 listings, 4 scans,
    // then 8 refused connections, 10 resets, 8 overlong lines, 11 partial replies and 1 silence.
    void step(int dice) {
        if (dice < 40) {
            fetchFromDemo();
        } else if (dice < 58) {
            expectOk([&] { refreshDemoList(); });
        } else if (dice < 62) {
            expectOk([&] { RequestScan(m_client, demo()); });
        } else if (dice < 70) {
            expectFailure("Socket Error # 10061\r\nConnection refused.", [&] {
                RequestScan(m_faultyClient, {"127.0.0.1", m_options.refusedPort, "x"});
            });
        } else if (dice < 80) {
            fetchCutByReset();
        } else if (dice < 88) {
            ImageList list;
            expectFailure("Max line length exceeded.",
                          [&] { RefreshImageList(m_faultyClient, faulty(), list); });
        } else if (dice < 99) {
            expectFailure("Connection Closed Gracefully.",
                          [&] { RequestScan(m_faultyClient, faulty("partial")); });
        } else {
            // Kept to one in a hundred because each waits out the 150 ms silence limit: about 15 s
            // in 10000 operations.
            expectFailure("Socket Error # 10060\r\nConnection timed out.",
                          [&] { RequestScan(m_faultyClient, faulty("silent")); });
        }
    }

    void refreshDemoList() {
        RefreshImageList(m_client, demo(), m_demoEntries);
        if (m_demoEntries.empty()) {
            // Thrown as a Failure so that a later empty listing, reached through step(), is
            // counted as unexpected instead of ending the run.
            throw Failure("the demo server lists no images");
        }
    }

    void fetchFromDemo() {
        // Both bounds are inclusive, hence the minus one; the list must not be empty.
        std::uniform_int_distribution<std::size_t> pick(0, m_demoEntries.size() - 1);
        const std::string entry = m_demoEntries[pick(m_random)];
        fs::path stored;
        if (!expectOk([&] {
                stored =
                    FetchSelectedImage(m_client, demo(), entry, m_options.storeFolder).storedPath;
            })) {
            return;
        }
        ++m_verifiedStored;
        // Compares with the file on disk, so the demo folder given must be the one the demo server
        // serves.
        if (readFile(stored) != readFile(m_options.demoFolder / entry)) {
            ++m_mismatches;
            std::fprintf(stderr, "stored %s differs from the server's copy\n", entry.c_str());
        }
    }

    void fetchCutByReset() {
        std::uniform_int_distribution<std::size_t> size(0, 48 * 1024);
        const std::size_t sent = size(m_random);
        // The name carries the byte count to the faulty server: a draw of 1000 asks for
        // reset-1000.bin.
        const std::string entry = "reset-" + std::to_string(sent) + ".bin";
        expectFailure("Socket Error # 10054\r\nConnection reset by peer.", [&] {
            FetchSelectedImage(m_faultyClient, faulty(), entry, m_options.storeFolder);
        });
        ++m_verifiedPartial;
        const auto target = m_options.storeFolder / entry;
        // A cut transfer must leave nothing under the final name, only the received bytes under
        // that name plus .part. The += works on a temporary copy, so target keeps its value.
        if (fs::exists(target) || readFile(fs::path(target) += ".part") != faultPattern(sent)) {
            ++m_mismatches;
            std::fprintf(stderr, "%s: the .part file is not the %zu bytes sent\n", entry.c_str(),
                         sent);
        }
    }

    // Catches only Failure; any other exception leaves run() and ends the program through main.
    template <typename Work> bool expectOk(Work work) {
        try {
            work();
            ++m_ok;
            return true;
        } catch (const Failure& failure) {
            ++m_unexpected;
            std::fprintf(stderr, "unexpected failure: %s\n", failure.what());
            return false;
        }
    }

    template <typename Work> void expectFailure(const std::string& message, Work work) {
        try {
            work();
            ++m_unexpected;
            std::fprintf(stderr, "expected \"%s\", got success\n", message.c_str());
        } catch (const Failure& failure) {
            // The whole text must match, including the line break inside the socket messages, so
            // rewording a message in the link code counts as unexpected here.
            if (failure.what() == message) {
                ++m_expectedFailures;
            } else {
                ++m_unexpected;
                std::fprintf(stderr, "expected \"%s\", got \"%s\"\n", message.c_str(),
                             failure.what());
            }
        }
    }

    Options m_options;
    TcpClient m_client;
    TcpClient m_faultyClient;
    ImageList m_demoEntries;
    // The fixed seed makes runs repeatable. Operations, entries and sizes all draw from this one
    // generator, so an added draw shifts everything after it.
    std::mt19937 m_random{20261216};
    int m_ok = 0;
    int m_expectedFailures = 0;
    int m_unexpected = 0;
    int m_verifiedStored = 0;
    int m_verifiedPartial = 0;
    int m_mismatches = 0;
};

} // namespace

int main(int argc, char** argv) {
    // Six arguments plus the program name.
    if (argc != 7) {
        std::fprintf(stderr, "usage: lumadesk-soak DEMO_PORT FAULTY_PORT REFUSED_PORT DEMO_DIR "
                             "STORE_DIR OPERATIONS\n");
        return 2;
    }
    Options options{argv[1], argv[2], argv[3], argv[4], argv[5], std::stoi(argv[6])};
    try {
        return Soak(std::move(options)).run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lumadesk-soak: %s\n", error.what());
        return 1;
    }
}
