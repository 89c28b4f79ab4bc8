#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "update/core/update_page.h"

namespace lumadesk {

// How an announced version is compared with the one in use.
enum class TmxVersionFormat { vfStandard };

// What the owner tells the agent about the product before a check.
class ProductInfo {
public:
    // An address whose first seven characters are not "http://" (any case) gets it put in front.
    void SetURL(std::string_view url);
    const std::string& URL() const { return m_url; }

    std::string Version = "0.0.0.0";
    TmxVersionFormat VersionFormat = TmxVersionFormat::vfStandard;

private:
    std::string m_url = "http://";
};

// Bounds that keep a slow, endless or looping update server from holding the panel's start-up.
struct UpdateLimits {
    static constexpr std::chrono::milliseconds kConnectTimeout{21'000};
    // One deadline for the whole check, every redirection included.
    static constexpr std::chrono::milliseconds kCheckTimeout{60'000};
    static constexpr std::size_t kMaxPageBytes = 4 * 1024 * 1024;
    static constexpr int kMaxRedirections = 10;

    std::chrono::milliseconds connectTimeout = kConnectTimeout;
    std::chrono::milliseconds checkTimeout = kCheckTimeout;
    std::size_t maxPageBytes = kMaxPageBytes;
    int maxRedirections = kMaxRedirections;
};

// Reads the update page over plain HTTP, follows its redirections, compares the announced
// version with the one in use and reports through the events. Everything runs on the caller's
// thread; after every received block the agent lets the caller's pending events run.
class WebUpdateAgent {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // At most this many bytes are handed on per block (and per OnDownload event).
    static constexpr std::size_t kBlockSize = 1025;
    static constexpr std::uint16_t kHttpPort = 80;

    WebUpdateAgent() = default;
    explicit WebUpdateAgent(UpdateLimits limits) : m_limits(limits) {}
    ~WebUpdateAgent();
    WebUpdateAgent(const WebUpdateAgent&) = delete;
    WebUpdateAgent& operator=(const WebUpdateAgent&) = delete;

    // Runs one check. False at once, without events, while a check is already running.
    // True only when the owner answers CanUpdate with true; the agent itself never downloads.
    bool CheckForNewVersion();

    // Reads the page at ProductInfo.URL (or PageInfo.Redirection) and its redirections into
    // PageInfo, all within one check time-out; values cleared before a failed read stay empty.
    void GetInfo();

    // Fetches one address into `body`, within one check time-out. False when the address is not
    // usable, the transfer gets no body or a bound is passed; raises OnDownloadError for every
    // failure except a Content-Length that is not a decimal number and a cancelled transfer.
    bool FetchUrl(const std::string& address, std::string& body);

    // Makes the running transfer fail at its next step.
    void Cancel() { m_cancelled = true; }
    bool Busy() const { return m_busy; }

    // Unit tests only: every connection goes to 127.0.0.1 on this port while the request still
    // names the address's host and port 80. Zero (the default) means no override.
    void SetTestPortOverride(std::uint16_t port) { m_testPortOverride = port; }
    // The clock that the check's deadline is measured on; the steady clock by default.
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // The types are named like the members, so they are spelt out in full here.
    ::lumadesk::ProductInfo ProductInfo;
    ::lumadesk::TagInfo TagInfo;
    ::lumadesk::PageInfo PageInfo;
    std::string UserName;
    std::string Password;
    std::int32_t Total = 0;
    std::int32_t Downloaded = 0;

    std::function<void(WebUpdateAgent& sender)> OnBeforeGetInfo;
    std::function<void(WebUpdateAgent& sender, std::int32_t total, std::int32_t downloaded)>
        OnDownload;
    std::function<void(WebUpdateAgent& sender)> OnDownloadError;
    std::function<void(WebUpdateAgent& sender)> OnAfterGetInfo;
    std::function<void(WebUpdateAgent& sender)> OnNoUpdateFound;
    std::function<void(WebUpdateAgent& sender, const std::string& actualVersion,
                       const std::string& newVersion, bool& canUpdate)>
        OnUpdateAvailable;

    // Runs after every OnDownload: the owner lets its pending user-interface events run here.
    std::function<void()> ProcessPendingEvents;

private:
    bool fetchBefore(const std::string& address, std::string& body,
                     std::chrono::steady_clock::time_point deadline);

    UpdateLimits m_limits;
    Clock m_clock = [] { return std::chrono::steady_clock::now(); };
    std::uint16_t m_testPortOverride = 0;
    bool m_busy = false;
    bool m_cancelled = false;
};

} // namespace lumadesk
