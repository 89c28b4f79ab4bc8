/*
 * Gives screen readers a notification object whose name is the newest log line. The constructor
 * registers a factory that makes Qt describe the widget as a notification, and announce renames
 * the widget and then reports it as shown.
 */
#include "app/log_announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace lumadesk {
namespace {

QAccessibleInterface* NotificationFactory(const QString&, QObject* object) {
    // Null leaves every other kind of object to Qt's remaining factories.
    auto* announcer = qobject_cast<LogAnnouncer*>(object);
    return announcer != nullptr ? new QAccessibleWidget(announcer, QAccessible::Notification)
                                : nullptr;
}

} // namespace

LogAnnouncer::LogAnnouncer(QWidget& log) : QWidget(&log) {
    setObjectName(QStringLiteral("Memo1Announcement"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    // Qt adds a factory only once, however many windows ask.
    QAccessible::installFactory(&NotificationFactory);
}

void LogAnnouncer::announce(const QString& line) {
    if (line.trimmed().isEmpty()) {
        return;
    }
    // The name must be in place before the event, because a reader asks for it on hearing of the
    // event.
    setAccessibleName(line);
    QAccessibleEvent shown(this, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace lumadesk
