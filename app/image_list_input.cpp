/*
 * Filters the list's and its viewport's events before Qt's view acts on them. A press on blank
 * space sets a flag, and the drag and release that follow are swallowed too, so the selection
 * survives; a press on an entry clears the flag. The window installs its viewport filter before
 * creating this object, so this one runs first and decides what the window sees.
 */
#include "app/image_list_input.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <utility>

namespace lumadesk {

ImageListInput::ImageListInput(QListWidget& list)
    : QObject(&list), m_list(list), m_viewport(list.viewport()) {
    m_list.installEventFilter(this);
    m_viewport->installEventFilter(this);
}

bool ImageListInput::onBlank(const QEvent& event) const {
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    // The position is in viewport coordinates, as itemAt expects, so only viewport mouse events
    // may come here.
    return m_list.itemAt(mouse.position().toPoint()) == nullptr;
}

bool ImageListInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_viewport) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (onBlank(*event)) {
                m_blankPress = true;
                m_list.setFocus(Qt::MouseFocusReason);
                // The left double click goes on to the window's fetch; Qt's view would take
                // any other second press as a press, and clear.
                return !(event->type() == QEvent::MouseButtonDblClick &&
                         static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton);
            }
            m_blankPress = false;
            break;
        case QEvent::MouseMove:
            // A move with no button held is hovering and passes through.
            return m_blankPress && static_cast<QMouseEvent*>(event)->buttons() != Qt::NoButton;
        case QEvent::MouseButtonRelease:
            if (std::exchange(m_blankPress, false)) {
                return true;
            }
            break;
        default:
            break;
        }
    } else if (watched == &m_list && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Keypad Enter carries KeypadModifier, so that bit is masked out; Ctrl+Enter still falls
        // through to the list.
        if (enter && !key->isAutoRepeat() &&
            (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
            !m_list.selectedItems().isEmpty()) {
            emit entryChosen();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumadesk
