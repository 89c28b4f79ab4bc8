#pragma once

#include <QObject>

class QWidget;

namespace lumadesk {

// Takes the main window off the desktop for the notification area, keeping the program's
// taskbar entry while an update notice is shown. On X11 each window has its own entry and the
// notices keep out of the taskbar, so a withdrawn main window would leave none: while a notice
// is shown the window is minimised instead (its entry stays, under the window's icon name), and
// withdrawn once the last notice has gone.
class TrayHiding : public QObject {
    Q_OBJECT
public:
    explicit TrayHiding(QWidget& window);

    void hideWindow();
    // Shows the window again in its normal state, whether withdrawn or minimised.
    void showWindow();
    // Minimised for a notice and not yet withdrawn.
    bool minimisedForNotice() const { return m_minimisedForNotice; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool noticeShown() const;

    QWidget& m_window;
    bool m_minimisedForNotice = false;
};

} // namespace lumadesk
