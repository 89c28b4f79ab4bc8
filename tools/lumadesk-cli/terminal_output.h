#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace lumadesk::cli {

// A stream buffer that passes each line on to target with its control characters written as
// "\xHH" (see VisibleText), except the characters in keep. Bytes chosen by a server must not
// reach a terminal as commands (a title change, a cleared screen, a line overwritten by CR).
// Lines are passed on whole, so a character is never split between two writes.
class EscapingStreamBuffer : public std::streambuf {
public:
    EscapingStreamBuffer(std::streambuf& target, std::string keep);
    ~EscapingStreamBuffer() override;
    EscapingStreamBuffer(const EscapingStreamBuffer&) = delete;
    EscapingStreamBuffer& operator=(const EscapingStreamBuffer&) = delete;

    // Passes on what is still pending, a last line without its LF included.
    bool finish();

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;
    int sync() override;

private:
    bool passOn(std::string_view text);
    bool passOnCompleteLines();

    std::streambuf& m_target;
    std::string m_keep;
    std::string m_pending;
    bool m_failed = false;
};

// For the life of this object, standard output and standard error escape what they write while
// they are terminals; a pipe or a file gets every byte as it is.
class TerminalEscaping {
public:
    TerminalEscaping();
    ~TerminalEscaping();
    TerminalEscaping(const TerminalEscaping&) = delete;
    TerminalEscaping& operator=(const TerminalEscaping&) = delete;

private:
    struct Installed {
        std::streambuf* original = nullptr;
        std::unique_ptr<EscapingStreamBuffer> escaping;
    };
    static void install(std::ostream& stream, std::string keep, Installed& slot);
    static void restore(std::ostream& stream, Installed& slot);

    Installed m_out;
    Installed m_err;
};

} // namespace lumadesk::cli
