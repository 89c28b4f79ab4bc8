#pragma once

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QUrl>

#include <chrono>

namespace lumadesk {

// The popup component's published settings; its owner fills them the way a form's layout does.
struct NoticeSettings {
    QString title;
    QFont titleFont;
    QColor titleColor = Qt::black;

    // Set before each notice; several lines are joined by CR LF.
    QString text;
    QFont font;
    QColor fontColor = Qt::black;
    QFont hoverFont;
    QColor hoverColor = Qt::blue;
    Qt::Alignment textAlignment = Qt::AlignHCenter;

    QUrl url;

    QSize size{200, 121};
    std::chrono::milliseconds timeOut{10000};
    int scrollSpeed = 9;
    std::chrono::milliseconds scrollInterval{25};

    QColor gradientColor1 = Qt::white;
    QColor gradientColor2 = Qt::white;

    // Drawn transparently: pixels of the bottom-left pixel's colour let the background through.
    QPixmap iconBitmap;
    QPoint iconPos{8, 8};

    int popupStartX = 16;
    int popupStartY = 2;
    int popupMarge = 2;

    bool autoOpenUrl = true;
    bool cascadePopups = true;
    bool allowScroll = true;
    bool allowHyperlink = true;
};

} // namespace lumadesk
