#include "app/window_placement.h"

#include "app/window_geometry.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace lumadesk {
namespace {

// Quiet moves this long after the last one count as the operator's drop.
constexpr int kSnapSettleMs = 150;
// A window manager that keeps its own placement wins after this many tries.
constexpr int kMaxPlaceAttempts = 3;

Rect ToRect(const QRect& rect) {
    return {rect.x(), rect.y(), rect.width(), rect.height()};
}

} // namespace

WindowPlacement::WindowPlacement(QWidget& window, int clientWidth, int designedOuterHeight)
    : QObject(&window), m_window(window), m_clientWidth(clientWidth),
      m_outerHeight(designedOuterHeight) {
    m_snapTimer.setSingleShot(true);
    m_snapTimer.setInterval(kSnapSettleMs);
    connect(&m_snapTimer, &QTimer::timeout, this, &WindowPlacement::snapToWorkArea);
    m_window.installEventFilter(this);
    fitToFrame();
}

void WindowPlacement::setOuterHeight(int designedOuterHeight) {
    m_outerHeight = designedOuterHeight;
    fitToFrame();
}

void WindowPlacement::frameMayHaveChanged() {
    QMetaObject::invokeMethod(this, &WindowPlacement::onFramed, Qt::QueuedConnection);
}

void WindowPlacement::rememberPlace() {
    m_place = framePosition();
}

QPoint WindowPlacement::framePosition() const {
    const QWindow* handle = m_window.windowHandle();
    return handle ? handle->framePosition() : m_window.pos();
}

void WindowPlacement::moveFrameTo(QPoint place) {
    // Through the window itself: the widget's own idea of the frame can be out of date, and
    // it would place the client area there instead.
    if (QWindow* handle = m_window.windowHandle()) {
        handle->setFramePosition(place);
    } else {
        m_window.move(place);
    }
}

void WindowPlacement::restorePlace() {
    // Window managers place a window shown again anew; it belongs where it was, and is put
    // back there again once the window manager has framed it.
    m_pendingPlace = m_place;
    m_placeAttempts = 0;
    moveFrameTo(m_place);
}

bool WindowPlacement::framed() const {
    return frameMargins().top() > 0;
}

void WindowPlacement::settlePendingPlace() {
    if (!m_pendingPlace || !framed()) {
        return;
    }
    if (framePosition() == *m_pendingPlace || ++m_placeAttempts > kMaxPlaceAttempts) {
        m_pendingPlace.reset();
        return;
    }
    moveFrameTo(*m_pendingPlace);
}

QMargins WindowPlacement::frameMargins() const {
    // Asked of the window system each time: the widget's own copy can lag behind the frame
    // the window manager announces after mapping.
    const QWindow* handle = m_window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

int WindowPlacement::frameHeight() const {
    const QMargins frame = frameMargins();
    const int measured = frame.top() + frame.bottom();
    return m_window.isVisible() && measured > 0 ? measured : kDesignedFrameHeight;
}

void WindowPlacement::fitToFrame() {
    const int clientHeight = ClientHeightOnFrame(m_outerHeight, frameHeight());
    if (clientHeight != m_window.height() || m_clientWidth != m_window.width()) {
        m_window.setFixedSize(m_clientWidth, clientHeight);
    }
}

void WindowPlacement::centreOnDesktop() {
    const QMargins frame = frameMargins();
    const Point place = CentredTopLeft(ToRect(m_window.screen()->virtualGeometry()),
                                       m_window.width() + frame.left() + frame.right(),
                                       m_window.height() + frameHeight());
    moveFrameTo({place.x, place.y});
}

void WindowPlacement::onFramed() {
    fitToFrame();
    if (!m_centredOnFrame && framed()) {
        m_centredOnFrame = true;
        centreOnDesktop();
    }
    settlePendingPlace();
}

void WindowPlacement::snapToWorkArea() {
    if (m_pendingPlace || !framed()) {
        return;
    }
    const QRect frame = m_window.windowHandle()->frameGeometry();
    const Point snapped =
        SnappedTopLeft(ToRect(frame), ToRect(m_window.screen()->availableGeometry()));
    if (snapped.x != frame.x() || snapped.y != frame.y()) {
        moveFrameTo({snapped.x, snapped.y});
    }
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window && event->type() == QEvent::Show && !m_shown) {
        m_shown = true;
        centreOnDesktop();
        // The window manager frames the window around its first exposure.
        m_window.windowHandle()->installEventFilter(this);
    } else if (watched == &m_window && event->type() == QEvent::Move) {
        fitToFrame();
        settlePendingPlace();
        // Only the operator's moves snap, not the window manager's placing of the window.
        if (m_shown && m_window.isVisible() && framed() && !m_pendingPlace) {
            m_snapTimer.start();
        }
    } else if (watched == m_window.windowHandle() && event->type() == QEvent::Expose) {
        frameMayHaveChanged();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumadesk
