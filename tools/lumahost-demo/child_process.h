#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <sys/types.h>
#include <vector>

namespace lumadesk::demo {

// A program started with a text on its standard input and a pipe from its standard output;
// standard error is the server's. It inherits no other descriptor (the listening socket must
// not outlive the server in a child that hangs) and no blocked signal. Usable from any one
// thread at a time. The child leads a process group of its own, and the destructor kills that
// group when the child still runs, and waits for it.
class ChildProcess {
public:
    // Throws lumadesk::Failure when the program cannot be started.
    ChildProcess(const std::vector<std::string>& arguments, const std::string& input);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Everything the child writes until it closes its standard output (or ends); nothing when
    // stop is requested first.
    std::optional<std::string> ReadOutput(const std::stop_token& stop);
    // Whether the child ended within the time; it is reaped then.
    bool WaitForExit(std::chrono::milliseconds patience);
    // SIGTERM to the child's group, then SIGKILL past the patience; returns when the child is
    // gone.
    void Stop(std::chrono::milliseconds patience);
    bool exitedNormally() const { return m_exited && m_exitedNormally; }

private:
    pid_t m_pid = -1;
    int m_output = -1;
    bool m_exited = false;
    bool m_exitedNormally = false;
};

} // namespace lumadesk::demo
