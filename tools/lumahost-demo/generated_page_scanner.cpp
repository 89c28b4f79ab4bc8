#include "generated_page_scanner.h"

#include "base/failure.h"

#include <QDateTime>
#include <QFile>
#include <QFont>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>

namespace lumadesk::demo {

namespace {

constexpr int kDotsPerInch = 150;
constexpr QSize kA4At150Dpi(1240, 1754);
constexpr int kMargin = 90;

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
        const int width = inner.width() - ((row * 137) % 5) * 90 - (row % 7 == 6 ? 400 : 0);
        painter.drawRect(inner.left(), y, width, 18);
    }
    painter.end();
    return page;
}

GeneratedPageScanner::GeneratedPageScanner(std::filesystem::path folder)
    : m_folder(std::move(folder)) {}

std::string GeneratedPageScanner::Scan(const std::string& stationId) {
    const ScanFileName file(m_folder, "jpg");
    const QImage page = DrawScannedPage(stationId, QDateTime::currentDateTime());

    QFile out(QString::fromStdString(file.partPath().string()));
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw Failure("impossibile creare il file (" + out.errorString().toStdString() + ")");
    }
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(85);
    const bool written = writer.write(page);
    out.close();
    if (!written) {
        file.Discard();
        throw Failure("impossibile salvare l'immagine (" + writer.errorString().toStdString() +
                      ")");
    }
    file.Publish();
    return file.name();
}

} // namespace lumadesk::demo
