#pragma once

#include <QObject>

class QWindow;

namespace lumadesk {

// While it lives, the operator's input to the program's windows is thrown away rather than
// kept for later: clicks and keys made while an operation runs must not replay after it.
// Everything else (painting, timers, the desktop's requests) goes on. A modal box opened
// meanwhile still takes its input, so it can be answered.
class UserInputDrop : public QObject {
    Q_OBJECT
public:
    UserInputDrop();
    ~UserInputDrop() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWindow* m_modalBefore;
};

} // namespace lumadesk
