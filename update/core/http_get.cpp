#include "update/core/http_get.h"
#include "base/ascii_case.h"

#include <curl/curl.h>

#include <cctype>
#include <exception>
#include <memory>
#include <mutex>

namespace lumadesk {

namespace {

constexpr char kUserAgent[] = "TmxWebUpdate";
constexpr long kHttpPort = 80;

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Transfer {
    explicit Transfer(const HttpGetHandler& callbacks) : handler(callbacks) {}

    const HttpGetHandler& handler;
    std::optional<std::string> contentLength;
    bool headerDone = false;
    // With credentials, curl answers a 401 with a second request: that response's header is
    // handed on only if its body turns out to be the one delivered.
    bool answersChallenges = false;
    bool challenged = false;
    bool stopped = false;
    std::exception_ptr failure;

    // Runs a callback of the owner; an exception must not cross libcurl's C frames.
    template <typename Call> bool guarded(Call call) {
        try {
            if (!call()) {
                stopped = true;
                return false;
            }
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    }

    bool finishHeader() {
        if (headerDone) {
            return true;
        }
        headerDone = true;
        return !handler.onHeader || guarded([&] { return handler.onHeader(contentLength); });
    }
};

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) {
        text.remove_prefix(1);
    }
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) {
        text.remove_suffix(1);
    }
    return text;
}

std::size_t onHeaderLine(char* data, std::size_t, std::size_t size, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    const std::string_view line(data, size);
    constexpr std::string_view kContentLength = "Content-Length:";
    if (AsciiStartsWithIgnoringCase(line, "HTTP/")) {
        // A new response starts (after an interim one): its own header counts.
        transfer.contentLength.reset();
        transfer.headerDone = false;
        const std::string_view status = trimmed(line.substr(line.find(' ') + 1));
        transfer.headerDone = !status.empty() && status.front() == '1';
        transfer.challenged = transfer.answersChallenges && status.starts_with("401");
    } else if (AsciiStartsWithIgnoringCase(line, kContentLength) && !transfer.contentLength) {
        transfer.contentLength = std::string(trimmed(line.substr(kContentLength.size())));
    } else if (trimmed(line).empty() && !transfer.challenged && !transfer.finishHeader()) {
        return 0;
    }
    return size;
}

std::size_t onBodyBytes(char* data, std::size_t, std::size_t size, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    // A response without any header (HTTP/0.9) goes straight to its body.
    if (!transfer.finishHeader()) {
        return CURL_WRITEFUNC_ERROR;
    }
    if (!transfer.guarded([&] { return transfer.handler.onBody(std::string_view(data, size)); })) {
        return CURL_WRITEFUNC_ERROR;
    }
    return size;
}

void initialiseCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

HttpGetEnd RunHttpGet(const HttpGetRequest& request, const HttpGetHandler& handler) {
    initialiseCurlOnce();
    Transfer transfer(handler);
    transfer.answersChallenges = !request.userName.empty() || !request.password.empty();
    CURLcode result = CURLE_FAILED_INIT;
    {
        const std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
        // Accept replaces curl's own; the empty Proxy-Connection keeps curl from adding one
        // when a proxy is in use.
        std::unique_ptr<curl_slist, CurlDeleter> headers(curl_slist_append(nullptr, "Accept: */*"));
        headers.reset(curl_slist_append(headers.release(), "Proxy-Connection:"));
        std::unique_ptr<curl_slist, CurlDeleter> route;
        if (request.testPortOverride != 0) {
            route.reset(curl_slist_append(
                nullptr, ("::127.0.0.1:" + std::to_string(request.testPortOverride)).c_str()));
        }
        if (!curl || !headers) {
            return HttpGetEnd::Finished;
        }
        const std::string url = "http://" + request.host + request.path;
        CURL* handle = curl.get();
        curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http");
        curl_easy_setopt(handle, CURLOPT_PORT, kHttpPort);
        curl_easy_setopt(handle, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
        curl_easy_setopt(handle, CURLOPT_USERAGENT, kUserAgent);
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
        // The path goes out as the page names it, without curl resolving "." and "..".
        curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
        // Old servers that answer without a status line still deliver a body.
        curl_easy_setopt(handle, CURLOPT_HTTP09_ALLOWED, 1L);
        // The Content-Length is read and enforced by the caller, whatever its text.
        curl_easy_setopt(handle, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(request.connectTimeout.count()));
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                         static_cast<long>(request.totalTimeout.count()));
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeaderLine);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBodyBytes);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
        if (!request.userName.empty() || !request.password.empty()) {
            curl_easy_setopt(handle, CURLOPT_USERNAME, request.userName.c_str());
            curl_easy_setopt(handle, CURLOPT_PASSWORD, request.password.c_str());
            // The first request goes without them; a challenge brings a second one.
            curl_easy_setopt(handle, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
        }
        if (route) {
            curl_easy_setopt(handle, CURLOPT_CONNECT_TO, route.get());
        }
        result = curl_easy_perform(handle);
        if (result == CURLE_OK) {
            // A response whose header never ended still tells its Content-Length.
            transfer.finishHeader();
        }
    }
    if (transfer.failure) {
        std::rethrow_exception(transfer.failure);
    }
    if (transfer.stopped) {
        return HttpGetEnd::Stopped;
    }
    return result == CURLE_OPERATION_TIMEDOUT ? HttpGetEnd::TimedOut : HttpGetEnd::Finished;
}

} // namespace lumadesk
