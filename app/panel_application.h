#pragma once

#include <QApplication>

namespace lumadesk {

// The panel's application object: a failure that escapes an event handler ends up in the
// error box, and the loop goes on with the next event.
class PanelApplication : public QApplication {
    Q_OBJECT
public:
    PanelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// The terminate request: queued to the event loop, which finishes the event in hand and
// stops. Returns at once.
void RequestTerminate();

} // namespace lumadesk
