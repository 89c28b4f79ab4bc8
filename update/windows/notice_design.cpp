#include "update/windows/notice_design.h"

#include <QApplication>
#include <QImageReader>
#include <QPalette>

namespace lumadesk {

namespace {

QFont SansSerif() {
    QFont font(QStringLiteral("MS Sans Serif"));
    // The original face is rarely installed here: let the closest sans-serif face stand in.
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Read by Qt's own BMP reader alone: left to find a reader for the file, Qt would first load
// every image plugin installed (and the SVG library) to ask each whether it reads BMP, all
// before the main window shows.
QPixmap ReadBuiltInBmp(const QString& path) {
    QImageReader reader(path, "bmp");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

NoticeSettings UpdateNoticeDesign() {
    NoticeSettings s;
    s.title = QStringLiteral("ORVEX Audiva");
    s.titleFont = SansSerif();
    s.titleFont.setPixelSize(13);
    s.titleFont.setBold(true);
    s.titleColor = QApplication::palette().color(QPalette::WindowText);

    s.font = SansSerif();
    s.font.setPointSize(8);
    s.fontColor = Qt::black;
    s.hoverFont = s.font;
    s.hoverFont.setUnderline(true);
    s.hoverColor = Qt::red;
    s.textAlignment = Qt::AlignHCenter;

    s.url = QUrl(NoticeLinkAddress());
    s.size = QSize(200, 121);
    s.timeOut = std::chrono::seconds(10);
    s.scrollSpeed = 9;
    s.scrollInterval = std::chrono::milliseconds(25);
    s.gradientColor1 = Qt::white;
    s.gradientColor2 = QColor(255, 128, 0);
    s.iconBitmap = ReadBuiltInBmp(QStringLiteral(":/lumadesk/notice_picture.bmp"));
    s.iconPos = QPoint(8, 8);
    s.popupStartX = 16;
    s.popupStartY = 2;
    s.popupMarge = 2;
    s.autoOpenUrl = true;
    s.cascadePopups = true;
    s.allowScroll = true;
    s.allowHyperlink = true;
    return s;
}

QString NoUpdateNoticeText() {
    return QStringLiteral("Controllo aggiornamenti, al momento non ci sono novità.\r\n"
                          "Maggiori info sul sito");
}

QString UpdateAvailableNoticeText() {
    return QStringLiteral("Disponibile una nuova versione\r\nClicca qui per visitare il sito web");
}

std::string UpdatePageAddress() {
    return std::string("http://") + LUMADESK_UPDATE_HOST +
           "/downloads/orvex/updates/vudovozirarar.html";
}

QString NoticeLinkAddress() {
    return QStringLiteral("http://") + QStringLiteral(LUMADESK_UPDATE_HOST) +
           QStringLiteral("/dorivadarev.php");
}

} // namespace lumadesk
