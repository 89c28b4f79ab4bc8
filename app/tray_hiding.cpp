#include "app/tray_hiding.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace lumadesk {

TrayHiding::TrayHiding(QWidget& window) : QObject(&window), m_window(window) {}

// The notices are the program's shown tool windows: frameless, out of the taskbar.
bool TrayHiding::noticeShown() const {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != &m_window && widget->windowType() == Qt::Tool && widget->isVisible()) {
            return true;
        }
    }
    return false;
}

void TrayHiding::hideWindow() {
    if (!noticeShown()) {
        m_window.hide();
        return;
    }
    m_minimisedForNotice = true;
    qApp->installEventFilter(this);
    m_window.showMinimized();
}

void TrayHiding::showWindow() {
    if (m_minimisedForNotice) {
        m_minimisedForNotice = false;
        qApp->removeEventFilter(this);
    }
    // A window shown while still marked minimised would be mapped as an icon.
    m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    m_window.show();
}

bool TrayHiding::eventFilter(QObject* watched, QEvent* event) {
    if (m_minimisedForNotice && event->type() == QEvent::Hide && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow()) {
        // Decided once the hiding is done, so the notice going away no longer counts.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_minimisedForNotice && !noticeShown()) {
                    m_minimisedForNotice = false;
                    qApp->removeEventFilter(this);
                    m_window.hide();
                }
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumadesk
