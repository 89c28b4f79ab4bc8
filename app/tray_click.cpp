#include "app/tray_click.h"

#include <QEvent>
#include <QGuiApplication>

namespace lumadesk {

TrayClickAtRelease::TrayClickAtRelease(QSystemTrayIcon* icon) : QObject(icon) {
    connect(icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                activated(reason, QGuiApplication::mouseButtons());
            });
}

void TrayClickAtRelease::activated(QSystemTrayIcon::ActivationReason reason,
                                   Qt::MouseButtons held) {
    if (m_pending) {
        // The second press of a double click: the first click is still to be reported.
        return;
    }
    if (held == Qt::NoButton) {
        emit clicked(reason);
        return;
    }
    m_pending = reason;
    // Watched only while a release is awaited, so no other event pays for it.
    QCoreApplication::instance()->installEventFilter(this);
}

bool TrayClickAtRelease::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease && m_pending) {
        const QSystemTrayIcon::ActivationReason reason = *m_pending;
        m_pending.reset();
        QCoreApplication::instance()->removeEventFilter(this);
        emit clicked(reason);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumadesk
