/*
 * Draws a demo page in memory and saves it as a JPEG in the scan folder. Scan takes the page from
 * DrawScannedPage, converts it to three bytes per pixel and feeds it row by row to a
 * JpegStreamWriter on the part path. Publish is called only after Finish has returned; any
 * exception before that leads to Discard instead. Old pages are cleared last, when the new one is
 * already published.
 */
#include "generated_page_scanner.h"

#include "base/failure.h"
#include "tools/lumahost-demo/jpeg_stream_writer.h"
#include "tools/lumahost-demo/scan_folder_bounds.h"

#include <QDateTime>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <fstream>
#include <tuple>
#include <vector>

namespace lumadesk::demo {

namespace {

constexpr int kDotsPerInch = 150;
// 210 x 297 mm at 150 dots per inch: 210 / 25.4 * 150 is about 1240, and 297 / 25.4 * 150 about
// 1754.
constexpr QSize kA4At150Dpi(1240, 1754);
constexpr int kMargin = 90;
// The comment of every drawn page; only files that carry it are ever removed.
constexpr char kGeneratedMark[] = "Lumahost: pagina generata, non una scansione";

const char* const kBodyLines[] = {
    "Documento acquisito dalla postazione indicata qui sopra.",
    "Pagina generata dal server dimostrativo al posto di uno scanner reale,",
    "per provare il pannello Lumadesk senza hardware collegato.",
    "",
    "1. Richiesta di scansione dal pannello (comando SCN).",
    "2. Aggiornamento dell'elenco delle immagini (comando LST).",
    "3. Scaricamento e anteprima dell'immagine scelta (comando PIC).",
};

QFont fontOfSize(int pixels, bool bold = false) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

} // namespace

QImage DrawScannedPage(const std::string& stationId, const QDateTime& when) {
    QImage page(kA4At150Dpi, QImage::Format_RGB32);
    // QImage keeps its density per metre, and an inch is 0.0254 m: 150 / 0.0254 = 5905.5, rounded
    // to 5906.
    const int dotsPerMetre = qRound(kDotsPerInch / 0.0254);
    page.setDotsPerMeterX(dotsPerMetre);
    page.setDotsPerMeterY(dotsPerMetre);
    page.fill(Qt::white);

    QPainter painter(&page);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRect content = page.rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
    painter.setPen(QPen(QColor(40, 40, 40), 4));
    painter.drawRect(content);

    const QRect inner = content.adjusted(50, 50, -50, -50);
    int y = inner.top();
    // y is the top of the next line, while drawText wants the baseline, hence the ascent. Text
    // wider than the frame is elided, so a long station id cannot run over the border; an empty
    // line only moves y down.
    auto writeLine = [&](const QString& text, const QFont& font) {
        painter.setFont(font);
        const QFontMetrics metrics(font);
        painter.drawText(inner.left(), y + metrics.ascent(),
                         metrics.elidedText(text, Qt::ElideRight, inner.width()));
        y += metrics.lineSpacing();
    };

    painter.setPen(QColor(20, 40, 110));
    writeLine(QStringLiteral("ORVEX Lumahost"), fontOfSize(72, true));
    y += 20;
    painter.setPen(Qt::black);
    // Ids travel as 8-bit text on the wire.
    writeLine(QStringLiteral("Postazione: ") + QString::fromLatin1(stationId), fontOfSize(36));
    writeLine(QStringLiteral("Acquisita il: ") +
                  when.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
              fontOfSize(36));
    y += 30;
    painter.drawLine(inner.left(), y, inner.right(), y);
    y += 40;
    for (const char* line : kBodyLines) {
        writeLine(QString::fromUtf8(line), fontOfSize(28));
    }

    // Grey bars stand for the rest of a typed page.
    y += 40;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(200, 200, 200));
    for (int row = 0; y + 24 < inner.bottom() - 60; ++row, y += 48) {
        // Varies the bars without randomness: rows 0 to 4 are 960, 780, 600, 870 and 690 pixels
        // wide, and every seventh row loses another 400, like the end of a paragraph. The
        // narrowest possible bar is 960 - 360 - 400 = 200, so the width stays positive.
        const int width = inner.width() - ((row * 137) % 5) * 90 - (row % 7 == 6 ? 400 : 0);
        painter.drawRect(inner.left(), y, width, 18);
    }
    // The painter must let go of the image before it is returned.
    painter.end();
    return page;
}

GeneratedPageScanner::GeneratedPageScanner(std::filesystem::path folder, int quality)
    : m_folder(std::move(folder)), m_quality(quality) {}

std::string GeneratedPageScanner::Scan(const ScanJob& job) {
    const ScanFileName file(m_folder, "jpg");
    const QImage page = DrawScannedPage(job.stationId, QDateTime::currentDateTime())
                            .convertToFormat(QImage::Format_RGB888);
    JpegLayout layout;
    layout.width = page.width();
    layout.height = page.height();
    layout.quality = m_quality;
    layout.dotsPerInch = kDotsPerInch;
    layout.comment = kGeneratedMark;
    try {
        // The writer lives inside the try block, so when a row or Finish fails it is destroyed,
        // and its file closed, before the handler discards the file.
        JpegStreamWriter writer(file.partPath(), layout);
        for (int y = 0; y < page.height(); ++y) {
            // Checked before each row, so a cancelled scan stops within one row; a stop that comes
            // after the last row no longer prevents publishing.
            if (job.stop.stop_requested()) {
                throw ScanCancelled();
            }
            writer.WriteLine(page.constScanLine(y));
        }
        writer.Finish();
    } catch (...) {
        file.Discard();
        throw;
    }
    file.Publish();
    removeOldPages();
    return file.name();
}

void GeneratedPageScanner::removeOldPages() const {
    KeepNewestScans(m_folder, kGeneratedMark, kKeptPages);
}

} // namespace lumadesk::demo
