#pragma once

#include "tools/lumahost-demo/scanner.h"

#include <QDateTime>
#include <QImage>

namespace lumadesk::demo {

// Draws an A4 page at 150 dpi, as a flatbed would deliver it.
QImage DrawScannedPage(const std::string& stationId, const QDateTime& when);

// Stands in for a real scanner: every scan is a freshly drawn page saved as a JPEG.
class GeneratedPageScanner : public Scanner {
public:
    explicit GeneratedPageScanner(std::filesystem::path folder);

    std::string Scan(const std::string& stationId) override;

private:
    std::filesystem::path m_folder;
};

} // namespace lumadesk::demo
