/*
 * Filters the whole application's events for as long as the object lives. The constructor notes
 * the modal window already open and installs the filter; the filter then swallows user input
 * unless it goes to a modal window opened since. Other events pass on untouched.
 */
#include "app/user_input_drop.h"

#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace lumadesk {
namespace {

bool IsUserInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

// Null for a widget whose top-level has no native window yet and for an object that is neither;
// input to those is dropped.
QWindow* WindowOf(QObject* target) {
    if (auto* window = qobject_cast<QWindow*>(target)) {
        return window;
    }
    if (auto* widget = qobject_cast<QWidget*>(target)) {
        return widget->window()->windowHandle();
    }
    return nullptr;
}

} // namespace

UserInputDrop::UserInputDrop() : m_modalBefore(QGuiApplication::modalWindow()) {
    QCoreApplication::instance()->installEventFilter(this);
}

UserInputDrop::~UserInputDrop() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool UserInputDrop::eventFilter(QObject* watched, QEvent* event) {
    // Keys reach shortcuts as events of their own, sent before the key press itself.
    if (!IsUserInput(event->type())) {
        return false;
    }
    QWindow* const modal = QGuiApplication::modalWindow();
    // True stops the event. With a box opened during the wait, only input to that box passes; once
    // it closes and the earlier modal window is current again, everything is dropped.
    return modal == nullptr || modal == m_modalBefore || WindowOf(watched) != modal;
}

} // namespace lumadesk
