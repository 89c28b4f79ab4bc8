/*
 * Turns local socket errors into failures that carry a Windows Sockets number and text. An error
 * code goes through WinsockErrorNumber, which finds its number, then through SocketErrorMessage,
 * which looks up the text for that number and builds the two-line message. Callers that already
 * know the number skip the first step. The two tables are separate, so a new error needs an entry
 * in both to get its own number and its own text.
 */
#include "server_link/socket_error.h"

#include <asio/error.hpp>

#include <array>
#include <utility>

namespace lumadesk {

namespace {

struct WinsockText {
    int number;
    const char* text;
};

// Searched by number from the front, so the order does not matter as long as each number appears
// once.
constexpr std::array kTexts{
    WinsockText{winsock::kInterrupted, "Interrupted system call."},
    WinsockText{winsock::kAccessDenied, "Permission denied."},
    WinsockText{winsock::kInvalidArgument, "Invalid argument."},
    WinsockText{winsock::kTooManySockets, "Too many open files."},
    WinsockText{winsock::kMessageTooLong, "Message too long."},
    WinsockText{winsock::kAddressFamilyNotSupported,
                "Address family not supported by protocol family."},
    WinsockText{winsock::kAddressInUse, "Address already in use."},
    WinsockText{winsock::kAddressNotAvailable, "Cannot assign requested address."},
    WinsockText{winsock::kNetworkDown, "Network is down."},
    WinsockText{winsock::kNetworkUnreachable, "Network is unreachable."},
    WinsockText{winsock::kConnectionAborted, "Software caused connection abort."},
    WinsockText{winsock::kConnectionReset, "Connection reset by peer."},
    WinsockText{winsock::kNoBufferSpace, "No buffer space available."},
    WinsockText{winsock::kAlreadyConnected, "Socket is already connected."},
    WinsockText{winsock::kNotConnected, "Socket is not connected."},
    WinsockText{winsock::kShutDown, "Cannot send after socket shutdown."},
    WinsockText{winsock::kTimedOut, "Connection timed out."},
    WinsockText{winsock::kConnectionRefused, "Connection refused."},
    WinsockText{winsock::kHostDown, "Host is down."},
    WinsockText{winsock::kHostUnreachable, "No route to host."},
    WinsockText{winsock::kHostNotFound, "Host not found."},
};

} // namespace

// Tries the resolver categories first, then the exact table, then two portable conditions, and
// falls back to the raw value.
int WinsockErrorNumber(const std::error_code& error) {
    namespace ae = asio::error;
    // Whatever the resolver says went wrong, for the operator the name did not resolve.
    if (error.category() == asio::error::get_netdb_category() ||
        error.category() == asio::error::get_addrinfo_category()) {
        return winsock::kHostNotFound;
    }
    // Built on the first call and kept. The size has to equal the number of rows: a larger one
    // would leave default pairs at the end, which match a success code and give 0.
    static const std::array<std::pair<std::error_code, int>, 19> kMap{{
        {make_error_code(ae::interrupted), winsock::kInterrupted},
        {make_error_code(ae::access_denied), winsock::kAccessDenied},
        {make_error_code(ae::invalid_argument), winsock::kInvalidArgument},
        {make_error_code(ae::no_descriptors), winsock::kTooManySockets},
        {make_error_code(ae::message_size), winsock::kMessageTooLong},
        {make_error_code(ae::address_family_not_supported), winsock::kAddressFamilyNotSupported},
        {make_error_code(ae::address_in_use), winsock::kAddressInUse},
        {make_error_code(ae::network_down), winsock::kNetworkDown},
        {make_error_code(ae::network_unreachable), winsock::kNetworkUnreachable},
        {make_error_code(ae::connection_aborted), winsock::kConnectionAborted},
        {make_error_code(ae::connection_reset), winsock::kConnectionReset},
        // A send into a connection the peer has reset is the same event seen from the other side.
        {make_error_code(ae::broken_pipe), winsock::kConnectionReset},
        {make_error_code(ae::no_buffer_space), winsock::kNoBufferSpace},
        {make_error_code(ae::already_connected), winsock::kAlreadyConnected},
        {make_error_code(ae::not_connected), winsock::kNotConnected},
        {make_error_code(ae::shut_down), winsock::kShutDown},
        {make_error_code(ae::timed_out), winsock::kTimedOut},
        {make_error_code(ae::connection_refused), winsock::kConnectionRefused},
        {make_error_code(ae::host_unreachable), winsock::kHostUnreachable},
    }};
    for (const auto& [code, number] : kMap) {
        // Equal only when both value and category match, so the same number from an unrelated
        // category is not mistaken for a socket error.
        if (error == code) {
            return number;
        }
    }
    // Compared as a portable condition, since asio::error has no constant of its own for this one.
    if (error == std::errc::address_not_available) {
        return winsock::kAddressNotAvailable;
    }
    // On a blocking socket with SO_RCVTIMEO or SO_SNDTIMEO set, an expired limit is reported as
    // "would block", hence the timeout number.
    if (error == std::errc::operation_would_block) {
        return winsock::kTimedOut;
    }
    // An error without a Windows Sockets counterpart keeps the system's own number.
    return error.value();
}

// The fallback stands unless the table knows the number. On Linux, an EIO error (5) is in neither
// table and gives "Socket Error # 5", then "Input/output error." on the second line.
std::string SocketErrorMessage(int winsockNumber, const std::string& fallbackText) {
    std::string text = fallbackText;
    for (const auto& entry : kTexts) {
        if (entry.number == winsockNumber) {
            text = entry.text;
            break;
        }
    }
    return "Socket Error # " + std::to_string(winsockNumber) + "\r\n" + text;
}

Failure SocketFailure(int winsockNumber) {
    return Failure(SocketErrorMessage(winsockNumber));
}

// The system's text is used only when the number has no entry in kTexts; the added full stop gives
// it the same form as the table's texts.
Failure SocketFailure(const std::error_code& error) {
    return Failure(SocketErrorMessage(WinsockErrorNumber(error), error.message() + "."));
}

} // namespace lumadesk
