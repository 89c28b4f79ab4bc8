#pragma once

#include "tools/lumahost-demo/scanner.h"

#include <QDateTime>
#include <QImage>

namespace lumadesk::demo {

// Draws an A4 page at 150 dpi, as a flatbed would deliver it.
QImage DrawScannedPage(const std::string& stationId, const QDateTime& when);

// Stands in for a real scanner: every scan is a freshly drawn page saved as a JPEG. Drawn pages
// carry a mark of their own, and only the newest kKeptPages of them are kept: they are
// throw-away demo pages, and a folder of them must not grow without end. Real scans and any
// other file are never removed.
class GeneratedPageScanner : public Scanner {
public:
    static constexpr std::size_t kKeptPages = 100;

    GeneratedPageScanner(std::filesystem::path folder, int quality);

    std::string Scan(const ScanJob& job) override;

private:
    void removeOldPages() const;

    std::filesystem::path m_folder;
    int m_quality;
};

} // namespace lumadesk::demo
