/*
 * Draws one notice and turns mouse events into hover changes and clicks. All layout is done in the
 * coordinates of the full-size picture; the content offset maps these to the window, which during
 * a slide is only as large as the visible strip. Painting adds the offset and hit testing
 * subtracts it, so both agree at every extent. The settings and the icon are copied in the
 * constructor, so later changes to the popup's settings do not reach an open notice.
 */
#include "update/popup/notice_window.h"

#include <QBitmap>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace lumadesk {

namespace {
constexpr int kPadding = 8;
} // namespace

NoticeWindow::NoticeWindow(const NoticeSettings& settings)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus),
      m_settings(settings), m_icon(settings.iconBitmap) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    // Window managers list and find windows by their name; the notice has no caption to show it.
    setWindowTitle(settings.title);
    if (!m_icon.isNull()) {
        const QImage image = m_icon.toImage();
        const QColor key = image.pixelColor(0, image.height() - 1);
        m_icon.setMask(m_icon.createMaskFromColor(key, Qt::MaskInColor));
    }
}

void NoticeWindow::SetContentOffset(QPoint offset) {
    if (offset == m_offset)
        return;
    m_offset = offset;
    update();
}

QRect NoticeWindow::TitleRect() const {
    // With the icon at x 8 and 32 wide, the title starts at 48; in a notice 200 wide it gets 144
    // pixels and ends at 191, leaving the padding free on the right.
    const int left =
        m_icon.isNull() ? kPadding : m_settings.iconPos.x() + m_icon.width() + kPadding;
    const int height = QFontMetrics(m_settings.titleFont).height();
    return {left, kPadding, m_settings.size.width() - kPadding - left, height};
}

QRect NoticeWindow::MessageArea() const {
    int top = TitleRect().bottom() + 1;
    // The message starts below whichever reaches lower, the title or the icon.
    if (!m_icon.isNull())
        top = std::max(top, m_settings.iconPos.y() + m_icon.height());
    top += kPadding;
    // QRect built from two points includes both corners, hence the -1: a width of 200 gives
    // columns 8 to 191.
    return QRect(QPoint(kPadding, top), QPoint(m_settings.size.width() - 1 - kPadding,
                                               m_settings.size.height() - 1 - kPadding));
}

int NoticeWindow::TextFlags() const {
    return static_cast<int>(m_settings.textAlignment | Qt::AlignVCenter) | Qt::TextWordWrap;
}

QRect NoticeWindow::MessageRect() const {
    // CR LF would count twice as a line break when measured; the painter sees the same text.
    const QString text =
        QString(m_settings.text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Measured with the normal font even while hovered, so the hit area does not change when the
    // hover font is drawn.
    return QFontMetrics(m_settings.font).boundingRect(MessageArea(), TextFlags(), text);
}

bool NoticeWindow::OnMessage(QPoint windowPos) const {
    // With an offset of -81, a pointer at window y 10 is over picture y 91.
    return MessageRect().contains(windowPos - m_offset);
}

void NoticeWindow::SetHovered(bool hovered) {
    // With hyperlinks off the message never takes the hover look, wherever the pointer is.
    hovered = hovered && m_settings.allowHyperlink;
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    update();
}

void NoticeWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.translate(m_offset);
    // The gradient spans the full size, not the visible strip, so the colours do not stretch as
    // the window grows.
    const QRect full(QPoint(0, 0), m_settings.size);

    QLinearGradient gradient(full.topLeft(), full.bottomLeft());
    gradient.setColorAt(0, m_settings.gradientColor1);
    gradient.setColorAt(1, m_settings.gradientColor2);
    painter.fillRect(full, gradient);

    if (!m_icon.isNull())
        painter.drawPixmap(m_settings.iconPos, m_icon);

    painter.setFont(m_settings.titleFont);
    painter.setPen(m_settings.titleColor);
    painter.drawText(TitleRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     m_settings.title);

    painter.setFont(m_hovered ? m_settings.hoverFont : m_settings.font);
    painter.setPen(m_hovered ? m_settings.hoverColor : m_settings.fontColor);
    const QString text =
        QString(m_settings.text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    painter.drawText(MessageArea(), TextFlags(), text);
}

void NoticeWindow::mouseMoveEvent(QMouseEvent* event) {
    SetHovered(OnMessage(event->position().toPoint()));
}

void NoticeWindow::leaveEvent(QEvent*) {
    SetHovered(false);
}

void NoticeWindow::mouseReleaseEvent(QMouseEvent* event) {
    // Qt keeps sending mouse events to the pressed widget, so a release can arrive from outside
    // it; dragging off the notice cancels the click.
    if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    if (OnClicked)
        OnClicked(OnMessage(event->position().toPoint()));
}

} // namespace lumadesk
