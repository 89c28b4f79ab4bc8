/*
 * Puts an escaping buffer between the standard streams and the terminal. Text written to a stream
 * collects in m_pending; each time a line is complete it goes through VisibleText to the original
 * buffer, and finish sends the rest. TerminalEscaping swaps the buffers in on construction and
 * puts the originals back on destruction, so it must live as long as output is to be escaped. A
 * failed write is remembered in m_failed and makes every later pass report failure.
 */
#include "terminal_output.h"

#include "server_link/wire_text.h"

#include <iostream>

#include <unistd.h>

namespace lumadesk::cli {

EscapingStreamBuffer::EscapingStreamBuffer(std::streambuf& target, std::string keep)
    : m_target(target), m_keep(std::move(keep)) {}

EscapingStreamBuffer::~EscapingStreamBuffer() {
    finish();
}

bool EscapingStreamBuffer::passOn(std::string_view text) {
    const std::string visible = VisibleText(text, m_keep);
    const auto size = static_cast<std::streamsize>(visible.size());
    // A short write counts as a failure too, and the flag is not reset afterwards.
    if (m_target.sputn(visible.data(), size) != size) {
        m_failed = true;
    }
    return !m_failed;
}

bool EscapingStreamBuffer::passOnCompleteLines() {
    const auto lastLineFeed = m_pending.rfind('\n');
    if (lastLineFeed == std::string::npos) {
        return !m_failed;
    }
    // Everything up to the last LF goes out in one call: from "ab\ncd" it passes "ab\n" and keeps
    // "cd" for later. The passed part is erased even after a failure, so it is not sent twice.
    const bool passed = passOn(std::string_view(m_pending).substr(0, lastLineFeed + 1));
    m_pending.erase(0, lastLineFeed + 1);
    return passed;
}

bool EscapingStreamBuffer::finish() {
    passOnCompleteLines();
    if (!m_pending.empty()) {
        passOn(m_pending);
        m_pending.clear();
    }
    return m_target.pubsync() == 0 && !m_failed;
}

// No put area is set up, so single characters arrive here one by one. An eof argument carries no
// character to store, and not_eof answers it with a value that means success.
EscapingStreamBuffer::int_type EscapingStreamBuffer::overflow(int_type c) {
    if (traits_type::eq_int_type(c, traits_type::eof())) {
        return traits_type::not_eof(c);
    }
    m_pending.push_back(traits_type::to_char_type(c));
    if (c == '\n' && !passOnCompleteLines()) {
        return traits_type::eof();
    }
    return c;
}

std::streamsize EscapingStreamBuffer::xsputn(const char* data, std::streamsize size) {
    m_pending.append(data, static_cast<std::size_t>(size));
    // Returning 0 after a failure makes the stream set its error state, which is how the writer
    // learns of it.
    return passOnCompleteLines() ? size : 0;
}

int EscapingStreamBuffer::sync() {
    // Only whole lines: a flush in the middle of a line must not split a character.
    if (!passOnCompleteLines()) {
        return -1;
    }
    return m_target.pubsync() == 0 ? 0 : -1;
}

TerminalEscaping::TerminalEscaping() {
    // Each stream is tested by itself, so output redirected to a file stays unchanged while errors
    // on the terminal are escaped.
    if (::isatty(STDOUT_FILENO) == 1) {
        // Every line printed ends in LF; a CR inside one came from outside.
        install(std::cout, "\n", m_out);
    }
    if (::isatty(STDERR_FILENO) == 1) {
        // Failure lines are one line each, so a CR there came from outside too.
        install(std::cerr, "\n", m_err);
    }
}

TerminalEscaping::~TerminalEscaping() {
    restore(std::cout, m_out);
    restore(std::cerr, m_err);
}

void TerminalEscaping::install(std::ostream& stream, std::string keep, Installed& slot) {
    slot.original = stream.rdbuf();
    slot.escaping = std::make_unique<EscapingStreamBuffer>(*slot.original, std::move(keep));
    stream.rdbuf(slot.escaping.get());
}

void TerminalEscaping::restore(std::ostream& stream, Installed& slot) {
    if (slot.escaping == nullptr) {
        return;
    }
    // The pending text must go out before the swap, and the buffer may be destroyed only once the
    // stream no longer points to it. A slot that was never installed has returned above.
    slot.escaping->finish();
    stream.rdbuf(slot.original);
    slot.escaping.reset();
}

} // namespace lumadesk::cli
