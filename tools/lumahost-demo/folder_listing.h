#pragma once

#include "tools/lumahost-demo/image_folder.h"

#include <condition_variable>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace lumadesk::demo {

// The served names, newest first, kept between requests. A large folder takes seconds to scan,
// so scans run on a thread of their own, never on a thread that serves clients, and one scan
// answers every request that came while it ran. A listing stays valid while the folder's
// modification time (which every file added, removed or renamed changes) stays the same.
class FolderListing {
public:
    using Names = std::shared_ptr<const std::vector<std::string>>;
    using Ready = std::function<void(Names)>;

    explicit FolderListing(const ImageFolder& folder);
    ~FolderListing();
    FolderListing(const FolderListing&) = delete;
    FolderListing& operator=(const FolderListing&) = delete;

    // Calls ready with the names: at once when the kept listing is still valid, otherwise from
    // the listing thread once a fresh scan is done. Calls still waiting when this object goes
    // are dropped.
    void Request(Ready ready);

    // Scans made so far, for tests.
    std::size_t Scans() const;

private:
    void run(std::stop_token stop);
    bool keptIsValid(const timespec& modified) const;

    const ImageFolder& m_folder;
    mutable std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::vector<Ready> m_waiting;
    Names m_kept;
    timespec m_keptModified{};
    bool m_keptTrusted = false;
    std::size_t m_scans = 0;
    std::jthread m_thread;
};

} // namespace lumadesk::demo
