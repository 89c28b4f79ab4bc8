#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lumadesk {

struct HttpGetRequest {
    std::string host;
    std::string path;
    // Handed to the server only when it asks for credentials.
    std::string userName;
    std::string password;
    std::chrono::milliseconds connectTimeout{0};
    std::chrono::milliseconds totalTimeout{0};
    // Unit tests only: connect to 127.0.0.1 on this port instead of the host on port 80.
    std::uint16_t testPortOverride = 0;
};

// Callbacks of one GET. Returning false from either ends the transfer at once.
struct HttpGetHandler {
    // Once the response's header is complete: its Content-Length text, when it has one.
    std::function<bool(const std::optional<std::string>& contentLength)> onHeader;
    // Body bytes as they arrive, in pieces of any size.
    std::function<bool(std::string_view bytes)> onBody;
};

enum class HttpGetEnd {
    Finished, // the server closed, or the connection or the reading failed
    Stopped,  // a callback returned false
    TimedOut,
};

// One HTTP/1.0 GET on port 80 that sends only Host, User-Agent "TmxWebUpdate" and
// Accept "*/*", through the proxy that the environment names. The status code is looked at only
// to tell a 401 that curl answers with the credentials from the response; the body is read
// until the server closes or a callback stops it (the caller enforces the Content-Length, on an
// open connection too). An exception thrown by a callback ends the transfer and leaves this call.
HttpGetEnd RunHttpGet(const HttpGetRequest& request, const HttpGetHandler& handler);

} // namespace lumadesk
