/*
 * Runs a child process, feeds it its input, collects its standard output and sees to its end. The
 * constructor spawns the child and writes the whole input; ReadOutput then gathers the output
 * until its end or a stop request. WaitForExit reaps the child and records the result in m_exited
 * and m_exitedNormally, which Stop and the destructor consult before they signal anything. The
 * child leads its own process group, so signals go to the negative pid.
 */
#include "child_process.h"

#include "base/failure.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace lumadesk::demo {

namespace {

// Bounds how long ReadOutput can sit in poll before it looks at the stop token again.
constexpr std::chrono::milliseconds kPollStep{100};

// Two connected descriptors, closed on exec: a pipe, or for the child's input a socket pair,
// whose send() can refuse a child that has gone without raising SIGPIPE.
struct Channel {
    int read = -1;
    int write = -1;
    explicit Channel(bool socket) {
        int ends[2];
        const int made = socket ? ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends)
                                : ::pipe2(ends, O_CLOEXEC);
        if (made != 0) {
            throw Failure(std::string("impossibile creare una pipe: ") + std::strerror(errno));
        }
        read = ends[0];
        write = ends[1];
    }
    ~Channel() {
        closeRead();
        closeWrite();
    }
    void closeRead() {
        if (read >= 0) {
            ::close(read);
            // The -1 marks the end as closed or handed over, so the destructor does not close the
            // number a second time.
            read = -1;
        }
    }
    void closeWrite() {
        if (write >= 0) {
            ::close(write);
            write = -1;
        }
    }
};

} // namespace

// The first argument is the program's path, used as it stands without a PATH search, so the list
// must not be empty. Throws Failure when the pipes or the child cannot be made; the channels then
// close their own ends.
ChildProcess::ChildProcess(const std::vector<std::string>& arguments, const std::string& input) {
    Channel in(true);
    Channel out(false);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates made by dup2 do not inherit close-on-exec, so they survive into the program.
    // The closing of everything above standard error must come after them, as it would otherwise
    // close their sources.
    posix_spawn_file_actions_adddup2(&actions, in.read, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Blocked and ignored signals survive an exec. The empty mask and the default SIGPIPE give the
    // child a normal start whatever this process has set for itself.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A group of its own: a stop or a kill reaches whatever the child started too.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                              POSIX_SPAWN_SETPGROUP);

    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // posix_spawn returns the error number itself, so the message is built from that and not from
    // errno.
    const int error = ::posix_spawn(&m_pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        m_pid = -1;
        throw Failure("impossibile avviare " + arguments[0] + ": " + std::strerror(error));
    }
    // The parent must drop its copies of the child's ends. With the output's write end still open
    // here ReadOutput would never see the end, and with the input's read end open a send to a dead
    // child would not fail.
    in.closeRead();
    out.closeWrite();
    // The input is one request's station id, far below the socket's buffer: this never waits
    // on the child, and a child already gone only ends the loop.
    for (std::size_t written = 0; written < input.size();) {
        const ssize_t n =
            ::send(in.write, input.data() + written, input.size() - written, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break; // the child is gone already; its output tells the rest
        }
        written += static_cast<std::size_t>(n);
    }
    // Ownership of the read end moves to this object. The input's write end closes when the
    // constructor returns, which is the child's end of input.
    m_output = out.read;
    out.read = -1;
}

ChildProcess::~ChildProcess() {
    if (m_output >= 0) {
        ::close(m_output);
    }
    // Once reaped, the pid may belong to another process, so only a child not yet reaped is
    // killed. The wait then collects it, leaving no zombie.
    if (m_pid > 0 && !m_exited) {
        ::kill(-m_pid, SIGKILL);
        WaitForExit(std::chrono::hours(1));
    }
}

// Returns nullopt on a stop request, dropping what was read so far. At the end of the output, or
// on a poll or read error, it returns what has arrived. The end comes only when every holder of
// the write end has closed it, including processes the child started.
std::optional<std::string> ChildProcess::ReadOutput(const std::stop_token& stop) {
    std::string output;
    char buffer[4096];
    for (;;) {
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        pollfd ready{m_output, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(kPollStep.count()));
        if (polled < 0 && errno != EINTR) {
            return output;
        }
        if (polled <= 0) {
            continue;
        }
        const ssize_t n = ::read(m_output, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (n <= 0) {
            return output;
        }
        output.append(buffer, static_cast<std::size_t>(n));
    }
}

// Looks at least once, even with a patience of 0, then every 10 ms until the deadline. False means
// the child is still running.
bool ChildProcess::WaitForExit(std::chrono::milliseconds patience) {
    if (m_exited) {
        return true;
    }
    const auto deadline = std::chrono::steady_clock::now() + patience;
    for (;;) {
        int status = 0;
        const pid_t reaped = ::waitpid(m_pid, &status, WNOHANG);
        // ECHILD means there is no such child left to wait for. It counts as exited, but its
        // status is unknown, so m_exitedNormally stays false; that needs an exit code of 0 seen
        // here.
        if (reaped == m_pid || (reaped < 0 && errno == ECHILD)) {
            m_exited = true;
            m_exitedNormally = reaped == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Asks the whole group to end with SIGTERM and gives the child the patience to do so. After that
// comes SIGKILL, which cannot be caught, so the hour is only an upper bound for the reaping.
void ChildProcess::Stop(std::chrono::milliseconds patience) {
    if (m_exited) {
        return;
    }
    ::kill(-m_pid, SIGTERM);
    if (!WaitForExit(patience)) {
        ::kill(-m_pid, SIGKILL);
        WaitForExit(std::chrono::hours(1));
    }
}

} // namespace lumadesk::demo
