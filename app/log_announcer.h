#pragma once

#include <QWidget>

namespace lumadesk {

// Tells screen readers of each new log line without drawing anything. The log is often out of
// view (the options area starts closed), and screen readers speak text added to a control only
// while that control has the focus; a notification that shows up is spoken wherever the focus
// is. The announcer is that notification: an empty child of the log, named after the newest
// line and reported as shown for each one.
class LogAnnouncer : public QWidget {
    Q_OBJECT
public:
    explicit LogAnnouncer(QWidget& log);

    // A blank line has nothing to say and is not announced.
    void announce(const QString& line);
};

} // namespace lumadesk
