#pragma once

#include "update/popup/notice_settings.h"

#include <QWidget>

#include <functional>

namespace lumadesk {

// One notice on screen: draws the settings it was opened with at their full size, shifted by
// the slide's content offset, and reports clicks as on the message or elsewhere.
class NoticeWindow : public QWidget {
    Q_OBJECT
public:
    explicit NoticeWindow(const NoticeSettings& settings);

    void SetContentOffset(QPoint offset);
    // The message's own box in the notice's full-size coordinates: the hover and link area.
    QRect MessageRect() const;
    bool IsHovered() const { return m_hovered; }

    std::function<void(bool onMessage)> OnClicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect TitleRect() const;
    QRect MessageArea() const;
    int TextFlags() const;
    bool OnMessage(QPoint windowPos) const;
    void SetHovered(bool hovered);

    NoticeSettings m_settings;
    QPixmap m_icon;
    QPoint m_offset;
    bool m_hovered = false;
};

} // namespace lumadesk
