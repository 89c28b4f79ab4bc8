// The tray icon's click reported at the button's release: held while a button is down over
// the icon (Qt's XEmbed icon reports the press), passed at once otherwise (D-Bus trays).
#include "app/tray_click.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace lumadesk {
namespace {

using Reason = QSystemTrayIcon::ActivationReason;

class TrayClickTest : public ::testing::Test {
protected:
    void SetUp() override {
        QObject::connect(m_clicks, &TrayClickAtRelease::clicked,
                         [this](Reason reason) { m_reported.push_back(reason); });
    }
    void press(Qt::MouseButton button) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), button, button,
                          Qt::NoModifier);
        QApplication::sendEvent(&m_iconWindow, &event);
    }
    void release(Qt::MouseButton button) {
        QMouseEvent event(QEvent::MouseButtonRelease, QPointF(3, 3), QPointF(3, 3), button,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&m_iconWindow, &event);
    }

    QSystemTrayIcon m_icon;
    TrayClickAtRelease* m_clicks = new TrayClickAtRelease(&m_icon);
    QWidget m_iconWindow; // stands for the icon's window, which the release reaches
    std::vector<Reason> m_reported;
};

TEST_F(TrayClickTest, PressReportIsHeldUntilTheRelease) {
    m_clicks->activated(QSystemTrayIcon::Context, Qt::RightButton);
    EXPECT_TRUE(m_reported.empty()) << "the button is still down";
    // A double click's second press while the first click waits adds nothing.
    m_clicks->activated(QSystemTrayIcon::DoubleClick, Qt::RightButton);
    release(Qt::RightButton);
    EXPECT_EQ(m_reported, std::vector<Reason>{QSystemTrayIcon::Context});
    release(Qt::RightButton);
    EXPECT_EQ(m_reported.size(), 1u) << "one report per click";
}

TEST_F(TrayClickTest, ReportWithoutAHeldButtonPassesAtOnce) {
    for (const Reason reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::MiddleClick}) {
        m_clicks->activated(reason, Qt::NoButton);
    }
    EXPECT_EQ(m_reported,
              (std::vector<Reason>{QSystemTrayIcon::Trigger, QSystemTrayIcon::MiddleClick}));
    // The icon's own signal is what the window hears through it.
    emit m_icon.activated(QSystemTrayIcon::Trigger);
    EXPECT_EQ(m_reported.size(), 3u);
}

TEST_F(TrayClickTest, TheIconsOwnReportFollowsTheButtonsOfTheEventsSeen) {
    // Qt's XEmbed icon: the press reaches the icon window, then the icon reports the click.
    press(Qt::LeftButton);
    emit m_icon.activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(m_reported.empty()) << "the button is still down";
    release(Qt::LeftButton);
    EXPECT_EQ(m_reported, std::vector<Reason>{QSystemTrayIcon::Trigger});
    // After the release a D-Bus tray's report passes at once.
    emit m_icon.activated(QSystemTrayIcon::MiddleClick);
    EXPECT_EQ(m_reported,
              (std::vector<Reason>{QSystemTrayIcon::Trigger, QSystemTrayIcon::MiddleClick}));
}

} // namespace
} // namespace lumadesk
