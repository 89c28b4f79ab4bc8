/*
 * Runs an update check: it reads the update page, follows its redirections, compares versions and
 * reports through events. CheckForNewVersion calls GetInfo, which calls fetchBefore for one page
 * after another under a single deadline. Results pass through the public members PageInfo, Total
 * and Downloaded, so event handlers can see and change them. Handlers run in the middle of a
 * transfer and may call back into the agent; the busy mark and the cancel flag cover that case.
 */
#include "update/core/web_update_agent.h"
#include "base/ascii_case.h"

#include "update/core/http_get.h"
#include "update/core/update_address.h"
#include "update/core/version_compare.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace lumadesk {

namespace {

constexpr std::string_view kScheme = "http://";
// A Content-Length text longer than this is not read, as if the header were absent.
constexpr std::size_t kMaxContentLengthText = 1024;

// The decimal value of a Content-Length text; empty when it is not a 32-bit decimal integer.
std::optional<std::int32_t> decimalValue(std::string_view text) {
    // std::from_chars accepts a minus sign but no plus sign, so a leading plus is dropped first.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must fill the whole text, so "12 " and "12, 12" are refused, as is a value beyond
    // 32 bits.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Clears the flag on every way out of the check, including an exception from a handler. The
// constructor sets it without looking, so the caller must test it beforehand.
class BusyMark {
public:
    explicit BusyMark(bool& busy) : m_busy(busy) { m_busy = true; }
    ~BusyMark() { m_busy = false; }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    bool& m_busy;
};

// Calling an empty std::function throws, so events the owner left unset are skipped.
template <typename Event, typename... Args> void raise(const Event& event, Args&&... args) {
    if (event) {
        event(std::forward<Args>(args)...);
    }
}

// Redirection is left alone on purpose of the loop in GetInfo, which reads the next address from
// it right after this call.
void clearReadValues(PageInfo& page) {
    page.Version.clear();
    page.Download.clear();
    page.Author.clear();
    page.Email.clear();
    page.ProductName.clear();
    page.RunParameters.clear();
}

} // namespace

void ProductInfo::SetURL(std::string_view url) {
    m_url = AsciiStartsWithIgnoringCase(url, kScheme) ? std::string(url)
                                                      : std::string(kScheme) + std::string(url);
}

// Transfers run inside the agent's own calls, so none outlives it.
WebUpdateAgent::~WebUpdateAgent() = default;

bool WebUpdateAgent::CheckForNewVersion() {
    if (m_busy) {
        return false;
    }
    const BusyMark busy(m_busy);
    // A redirection left from an earlier check would otherwise be fetched in place of
    // ProductInfo.URL.
    PageInfo.Redirection.clear();
    raise(OnBeforeGetInfo, *this);
    GetInfo();
    raise(OnAfterGetInfo, *this);
    // GetInfo returns nothing, so a failed read shows here as an empty name or version. This also
    // reports a cancelled transfer or a bad Content-Length, for which fetchBefore raises no event.
    if (PageInfo.ProductName.empty() || PageInfo.Version.empty()) {
        raise(OnDownloadError, *this);
        return false;
    }
    if (!IsNewerVersion(ProductInfo.Version, PageInfo.Version)) {
        raise(OnNoUpdateFound, *this);
        return false;
    }
    // Stays true when no OnUpdateAvailable handler is set, so the check then answers true by
    // itself.
    bool canUpdate = true;
    // Copies: a handler may change the settings or the page values while it answers.
    const std::string actualVersion = ProductInfo.Version;
    const std::string newVersion = PageInfo.Version;
    raise(OnUpdateAvailable, *this, actualVersion, newVersion, canUpdate);
    return canUpdate;
}

void WebUpdateAgent::GetInfo() {
    const auto deadline = m_clock() + m_limits.checkTimeout;
    int redirections = 0;
    for (;;) {
        clearReadValues(PageInfo);
        const std::string address =
            PageInfo.Redirection.empty() ? ProductInfo.URL() : PageInfo.Redirection;
        std::string body;
        if (!fetchBefore(address, body, deadline)) {
            return;
        }
        // Replaces all values, Redirection included: an empty one ends the loop, a filled one is
        // the next address.
        PageInfo = ReadUpdatePage(body, TagInfo);
        if (PageInfo.Redirection.empty()) {
            return;
        }
        // Pages that name each other in a circle: past the bound the read fails.
        if (++redirections > m_limits.maxRedirections) {
            clearReadValues(PageInfo);
            raise(OnDownloadError, *this);
            return;
        }
    }
}

bool WebUpdateAgent::FetchUrl(const std::string& address, std::string& body) {
    return fetchBefore(address, body, m_clock() + m_limits.checkTimeout);
}

bool WebUpdateAgent::fetchBefore(const std::string& address, std::string& body,
                                 std::chrono::steady_clock::time_point deadline) {
    // A Cancel counts only for the transfer that is running when it is called.
    m_cancelled = false;
    body.clear();
    const auto target = SplitUpdateAddress(address);
    // Whole milliseconds, rounded up: a transfer time-out of zero would mean none at all.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline - m_clock());
    if (!target || remaining <= std::chrono::milliseconds::zero()) {
        raise(OnDownloadError, *this);
        return false;
    }
    std::optional<std::int32_t> expected;
    // Each false returned by the handlers below goes with one of these flags or with m_cancelled,
    // which tells the code after RunHttpGet why the transfer stopped.
    bool badLength = false;
    bool passedBound = false;
    bool complete = false;
    HttpGetHandler handler;
    handler.onHeader = [&](const std::optional<std::string>& contentLength) {
        if (m_cancelled) {
            return false;
        }
        if (contentLength && contentLength->size() <= kMaxContentLengthText) {
            const auto value = decimalValue(*contentLength);
            if (!value) {
                badLength = true;
                return false;
            }
            Total = *value;
            expected = *value;
        }
        Downloaded = 0;
        // Nothing announced means the body is already complete, even while the connection
        // stays open.
        if (expected && *expected <= 0) {
            // A zero or negative length ends here with Downloaded at 0, which the last test of
            // this method reports as a download error.
            complete = true;
            return false;
        }
        return true;
    };
    handler.onBody = [&](std::string_view bytes) {
        while (!bytes.empty()) {
            if (m_cancelled) {
                return false;
            }
            std::size_t block = std::min(bytes.size(), kBlockSize);
            if (expected) {
                // The response ends at its Content-Length, whatever the server sends after it.
                const std::int64_t remaining = std::int64_t{*expected} - Downloaded;
                if (remaining <= 0) {
                    complete = true;
                    return false;
                }
                // With 2500 bytes announced and 3000 arriving at once, the blocks are 1025, 1025
                // and 450; the next round finds nothing remaining and drops the other 500.
                block = std::min<std::size_t>(block, static_cast<std::size_t>(remaining));
            }
            // Tested before appending, so the body does not grow past maxPageBytes.
            if (body.size() + block > m_limits.maxPageBytes) {
                passedBound = true;
                return false;
            }
            body.append(bytes.substr(0, block));
            bytes.remove_prefix(block);
            Downloaded += static_cast<std::int32_t>(block);
            // A handler may call Cancel here; the top of the loop notices it before the next
            // block.
            raise(OnDownload, *this, Total, Downloaded);
            raise(ProcessPendingEvents);
        }
        // Stops as soon as the last announced byte is in, without waiting for the server to close
        // the connection.
        if (expected && Downloaded >= *expected) {
            complete = true;
            return false;
        }
        return true;
    };
    // onHeader may not run at all, for instance without a connection, and an old count would then
    // pass the test for an empty transfer below.
    Downloaded = 0;
    const HttpGetEnd end = RunHttpGet({.host = target->host,
                                       .path = target->path,
                                       .userName = UserName,
                                       .password = Password,
                                       .connectTimeout = m_limits.connectTimeout,
                                       .totalTimeout = remaining,
                                       .testPortOverride = m_testPortOverride},
                                      handler);
    // A cancel that comes once the announced length has arrived no longer discards the body.
    if (badLength || (m_cancelled && !complete)) {
        body.clear();
        return false;
    }
    const bool boundPassed = passedBound || end == HttpGetEnd::TimedOut;
    if (boundPassed || Downloaded <= 0) {
        body.clear();
        raise(OnDownloadError, *this);
        return false;
    }
    return true;
}

} // namespace lumadesk
