/*
 * Gives each new image a name and makes it appear in the folder only when complete. The
 * constructor checks for room and picks a free name, the caller writes to partPath(), then
 * Publish() flushes and renames that file, or Discard() drops it. RemoveUnfinishedScans() clears
 * .part files left behind, so it belongs before the first scan: it would also delete one still
 * being written.
 */
#include "scanner.h"

#include "base/failure.h"
#include "tools/lumahost-demo/scan_folder_bounds.h"

#include <QDateTime>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include <atomic>

namespace fs = std::filesystem;

namespace lumadesk::demo {

namespace {

// Shared by the whole process and atomic, so names chosen in the same second still differ. It
// restarts with the process, which is why the folder is checked as well.
std::atomic<unsigned> g_scanCounter{0};

// 0, or the error of opening or flushing path.
int syncToDisk(const fs::path& path, int flags) {
    const int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
    if (descriptor < 0) {
        return errno;
    }
    // errno is saved before close, which may overwrite it.
    const int error = ::fsync(descriptor) == 0 ? 0 : errno;
    ::close(descriptor);
    return error;
}

} // namespace

ScanFileName::ScanFileName(const fs::path& folder, const std::string& extension)
    : m_folder(folder) {
    RequireScanRoom(m_folder);
    const std::string stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
    // Each attempt takes a new counter value, so a taken name is not tried again.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string candidate =
            "scan_" + stamp + "_" + std::to_string(++g_scanCounter) + "." + extension;
        std::error_code error;
        if (!fs::exists(m_folder / candidate, error) &&
            !fs::exists(m_folder / (candidate + ".part"), error)) {
            m_name = candidate;
            return;
        }
    }
    throw Failure("nessun nome libero per la nuova immagine");
}

fs::path ScanFileName::partPath() const {
    return m_folder / (m_name + ".part");
}

void ScanFileName::Publish() const {
    const auto failed = [this](int error) {
        Discard();
        return Failure("impossibile salvare l'immagine (" + std::generic_category().message(error) +
                       ")");
    };
    // The data must reach the disk before the rename, or a power cut could leave the final name on
    // an incomplete image.
    if (const int error = syncToDisk(partPath(), O_RDONLY | O_NOFOLLOW); error != 0) {
        throw failed(error);
    }
    // The image now occupies its space, so the reserve is measured again; if it has been eaten
    // into, the image is given up.
    try {
        RequireScanRoom(m_folder);
    } catch (...) {
        Discard();
        throw;
    }
    std::error_code error;
    fs::rename(partPath(), m_folder / m_name, error);
    if (error) {
        throw failed(error.value());
    }
    // The rename changes the folder's entries, which need a flush of their own to last.
    if (const int folderError = syncToDisk(m_folder, O_RDONLY | O_DIRECTORY); folderError != 0) {
        throw failed(folderError);
    }
}

void ScanFileName::Discard() const {
    std::error_code ignored;
    fs::remove(partPath(), ignored);
}

void RemoveUnfinishedScans(const fs::path& folder) {
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        std::error_code ignored;
        if (name.starts_with("scan_") && name.ends_with(".part") && it->is_regular_file(ignored) &&
            !it->is_symlink(ignored)) {
            fs::remove(it->path(), ignored);
        }
    }
}

} // namespace lumadesk::demo
