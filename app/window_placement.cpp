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
    m_place = m_window.pos();
}

void WindowPlacement::restorePlace() {
    // Window managers place a window shown again anew; it belongs where it was.
    m_window.move(m_place);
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
    m_window.move(place.x, place.y);
}

void WindowPlacement::onFramed() {
    fitToFrame();
    if (!m_centredOnFrame && frameMargins().top() > 0) {
        m_centredOnFrame = true;
        centreOnDesktop();
    }
}

void WindowPlacement::snapToWorkArea() {
    const QRect frame = m_window.windowHandle()->frameGeometry();
    const Point snapped =
        SnappedTopLeft(ToRect(frame), ToRect(m_window.screen()->availableGeometry()));
    if (snapped.x != frame.x() || snapped.y != frame.y()) {
        m_window.move(snapped.x, snapped.y);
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
        if (m_shown && m_window.isVisible()) {
            m_snapTimer.start();
        }
    } else if (watched == m_window.windowHandle() && event->type() == QEvent::Expose) {
        frameMayHaveChanged();
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumadesk
