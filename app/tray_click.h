#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <optional>

namespace lumadesk {

// Reports a click on a tray icon when its button is released. Qt's own icon window in an
// XEmbed notification area reports the activation at the press: that report is held until
// the release, which the press's implicit grab sends to the same window. Hosts that activate
// the icon over D-Bus (StatusNotifierItem) do so once they have seen the click, while no
// button is held over this program's windows: those reports pass at once.
//
// Whether a button is held is taken from the mouse events this object has seen since it was
// made, not from the application's global record: that record outlives synthetic events (a
// test's double click leaves a button counted as held) and would hold a report for ever.
class TrayClickAtRelease : public QObject {
    Q_OBJECT
public:
    explicit TrayClickAtRelease(QSystemTrayIcon* icon);
    ~TrayClickAtRelease() override;

    // An activation as the icon reports it, with the buttons held at that moment.
    void activated(QSystemTrayIcon::ActivationReason reason, Qt::MouseButtons held);

signals:
    void clicked(QSystemTrayIcon::ActivationReason reason);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::MouseButtons m_held = Qt::NoButton;
    std::optional<QSystemTrayIcon::ActivationReason> m_pending;
};

} // namespace lumadesk
