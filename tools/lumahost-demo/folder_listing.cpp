#include "folder_listing.h"

#include <sys/stat.h>

#include <chrono>

namespace lumadesk::demo {

namespace {

// File systems stamp changes with a coarse clock, so a change in the same tick as the scan's
// look at the folder may leave its time as it was. A listing whose folder time is this recent
// is used once and then made again.
constexpr std::chrono::seconds kTimeStampTick{1};

bool folderTime(const ImageFolder& folder, timespec& modified) {
    struct stat status {};
    if (::fstat(folder.descriptor(), &status) != 0) {
        return false;
    }
    modified = status.st_mtim;
    return true;
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

FolderListing::FolderListing(const ImageFolder& folder)
    : m_folder(folder), m_thread([this](std::stop_token stop) { run(stop); }) {}

FolderListing::~FolderListing() {
    m_thread.request_stop();
    m_wake.notify_all();
    m_thread.join();
}

void FolderListing::Request(Ready ready) {
    timespec modified{};
    const bool known = folderTime(m_folder, modified);
    Names names;
    {
        const std::lock_guard lock(m_mutex);
        if (known && keptIsValid(modified)) {
            names = m_kept;
        } else {
            m_waiting.push_back(std::move(ready));
        }
    }
    if (names) {
        ready(std::move(names));
    } else {
        m_wake.notify_one();
    }
}

std::size_t FolderListing::Scans() const {
    const std::lock_guard lock(m_mutex);
    return m_scans;
}

bool FolderListing::keptIsValid(const timespec& modified) const {
    return m_kept && m_keptTrusted && sameTime(modified, m_keptModified);
}

void FolderListing::run(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    while (true) {
        m_wake.wait(lock, stop, [this] { return !m_waiting.empty(); });
        if (stop.stop_requested()) {
            return;
        }
        // A request that comes while this scan runs may have seen a change the scan missed:
        // it waits for the next round.
        std::vector<Ready> batch = std::move(m_waiting);
        m_waiting.clear();
        lock.unlock();
        timespec modified{};
        const bool known = folderTime(m_folder, modified);
        lock.lock();
        Names names = known && keptIsValid(modified) ? m_kept : nullptr;
        lock.unlock();
        if (!names) {
            const auto scanStart = std::chrono::system_clock::now();
            names = std::make_shared<const std::vector<std::string>>(m_folder.List());
            const std::chrono::system_clock::time_point folderChanged(
                std::chrono::duration_cast<std::chrono::system_clock::duration>(
                    std::chrono::seconds(modified.tv_sec) +
                    std::chrono::nanoseconds(modified.tv_nsec)));
            lock.lock();
            m_kept = names;
            m_keptModified = modified;
            m_keptTrusted = known && scanStart - folderChanged > kTimeStampTick;
            ++m_scans;
            lock.unlock();
        }
        for (auto& ready : batch) {
            ready(names);
        }
        lock.lock();
    }
}

} // namespace lumadesk::demo
