#pragma once

#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QTimer>
#include <optional>

class QWidget;

namespace lumadesk {

// Where the main window goes and how tall it is on the real desktop: a designed outer height
// mapped onto the frame the window manager draws, centred on the whole desktop when first
// shown, snapped to the work area's edges after the operator moves it, and put back where it
// was when shown again after hiding.
class WindowPlacement : public QObject {
    Q_OBJECT
public:
    WindowPlacement(QWidget& window, int clientWidth, int designedOuterHeight);

    void setOuterHeight(int designedOuterHeight);
    // The window manager may have announced the frame (X11 property changes, exposure).
    void frameMayHaveChanged();
    void rememberPlace();
    void restorePlace();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QMargins frameMargins() const;
    bool framed() const;
    QPoint framePosition() const;
    void moveFrameTo(QPoint place);
    void settlePendingPlace();
    int frameHeight() const;
    void fitToFrame();
    void centreOnDesktop();
    void onFramed();
    void snapToWorkArea();

    QWidget& m_window;
    int m_clientWidth;
    int m_outerHeight;
    bool m_shown = false;
    bool m_centredOnFrame = false;
    QPoint m_place;
    std::optional<QPoint> m_pendingPlace;
    int m_placeAttempts = 0;
    QTimer m_snapTimer;
};

} // namespace lumadesk
