#include "app/tray_click.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace lumadesk {

TrayClickAtRelease::TrayClickAtRelease(QSystemTrayIcon* icon) : QObject(icon) {
    // An application filter sees the icon window's press before the icon reports it.
    QCoreApplication::instance()->installEventFilter(this);
    connect(icon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) { activated(reason, m_held); });
}

TrayClickAtRelease::~TrayClickAtRelease() {
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeEventFilter(this);
    }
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
}

bool TrayClickAtRelease::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        m_held = static_cast<QMouseEvent*>(event)->buttons();
        break;
    case QEvent::MouseButtonRelease:
        m_held = static_cast<QMouseEvent*>(event)->buttons();
        if (m_pending) {
            const QSystemTrayIcon::ActivationReason reason = *m_pending;
            m_pending.reset();
            emit clicked(reason);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumadesk
