#include "scanner.h"

#include "base/failure.h"

#include <QDateTime>

#include <atomic>

namespace fs = std::filesystem;

namespace lumadesk::demo {

namespace {

std::atomic<unsigned> g_scanCounter{0};

} // namespace

ScanFileName::ScanFileName(const fs::path& folder, const std::string& extension)
    : m_folder(folder) {
    const std::string stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")).toStdString();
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
    std::error_code error;
    fs::rename(partPath(), m_folder / m_name, error);
    if (error) {
        Discard();
        throw Failure("impossibile salvare l'immagine (" + error.message() + ")");
    }
}

void ScanFileName::Discard() const {
    std::error_code ignored;
    fs::remove(partPath(), ignored);
}

} // namespace lumadesk::demo
