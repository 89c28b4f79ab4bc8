#include "app/panel_application.h"

#include "app/error_box.h"

#include <exception>

namespace lumadesk {

PanelApplication::PanelApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The taskbar groups the panel's windows under the desktop entry named after the
    // application title (WM_CLASS "lumadesk", lumadesk.desktop). The display name stays unset:
    // it would be appended to every window title.
    setApplicationName(QStringLiteral("lumadesk"));
    setDesktopFileName(QStringLiteral("lumadesk"));
    // The panel ends only through its terminate request; hiding the last window to the tray
    // must not end it.
    setQuitOnLastWindowClosed(false);
}

bool PanelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        ShowErrorBox(error.what());
    }
    return false;
}

void RequestTerminate() {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

} // namespace lumadesk
