// The notice component with its windows, on a desktop and a clock of the test's making.
#include "fake_clock.h"
#include "update/popup/notice_popup.h"
#include "update/popup/notice_window.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace lumadesk {
namespace {

using namespace std::chrono_literals;

class NoticePopupTest : public testing::Test {
protected:
    NoticePopupTest() {
        // Each call copies desktop as it is at that moment, so a test can move the taskbar by
        // changing workArea before it shows a notice.
        popup.SetDesktopProbe([this] { return desktop; });
        popup.SetTimerFactory(clock.Factory());
        popup.SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
        NoticeSettings& s = popup.Settings();
        s.title = "ORVEX Audiva";
        s.text = "Disponibile una nuova versione\r\nClicca qui per visitare il sito web";
        s.url = QUrl("http://localhost/dorivadarev.php");
        s.gradientColor1 = Qt::white;
        s.gradientColor2 = QColor(255, 128, 0);
    }

    // Null unless exactly one notice is open, so a stray second one fails the test too.
    NoticeWindow* Only() {
        const auto windows = popup.OpenWindows();
        return windows.size() == 1 ? windows.front() : nullptr;
    }

    static void Click(QWidget* window, QPoint at) {
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    }

    test::FakeClock clock;
    DesktopArea desktop{QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 1000)};
    std::vector<QUrl> opened;
    // Declared last, so it is destroyed first, while the clock its timers unregister from and the
    // members its callbacks use still exist.
    NoticePopup popup;
};

TEST_F(NoticePopupTest, WindowIsAFramelessToolThatTakesNoFocus) {
    ASSERT_TRUE(popup.ShowNotice());
    clock.Advance(25ms);
    NoticeWindow* window = Only();
    ASSERT_NE(window, nullptr);
    const Qt::WindowFlags flags = window->windowFlags();
    // Window types share bits (those of Qt::Dialog are part of Qt::Tool), so the type is compared
    // as a whole rather than with testFlag.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(window->isActiveWindow());
}

// The window itself grows, not just its content: its lower edge stays at 1000 - 2 = 998 while the
// top climbs to 877 in fourteen 25 ms steps, holds for 10 s and sinks again, to 998 - 112 = 886
// with the first closing step.
TEST_F(NoticePopupTest, SlidesOutOfTheBottomEdgeStaysAndCloses) {
    ASSERT_TRUE(popup.ShowNotice());
    NoticeWindow* window = Only();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());

    clock.Advance(25ms);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->geometry(), QRect(1064, 989, 200, 9));
    clock.Advance(25ms);
    EXPECT_EQ(window->geometry(), QRect(1064, 980, 200, 18));

    clock.AdvanceTo(350ms);
    EXPECT_EQ(window->geometry(), QRect(1064, 877, 200, 121));
    clock.AdvanceTo(10349ms);
    EXPECT_EQ(window->geometry(), QRect(1064, 877, 200, 121));
    clock.AdvanceTo(10350ms);
    EXPECT_EQ(window->geometry(), QRect(1064, 886, 200, 112));

    clock.AdvanceTo(10675ms);
    // window is read after the notice has closed, so the popup must not delete it within the tick
    // that closes it.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(popup.OpenNoticeCount(), 0);
}

TEST_F(NoticePopupTest, FollowsATopTaskbar) {
    desktop.workArea = QRect(0, 30, 1280, 994);
    ASSERT_TRUE(popup.ShowNotice());
    clock.Advance(25ms);
    EXPECT_EQ(Only()->geometry(), QRect(1064, 32, 200, 9));
}

TEST_F(NoticePopupTest, StacksAboveAnOpenNoticeAndDropsOneThatDoesNotFit) {
    // Room for two notices above the taskbar, not for three.
    desktop.workArea = QRect(0, 700, 1280, 300);
    ASSERT_TRUE(popup.ShowNotice());
    clock.AdvanceTo(1000ms);
    // Each notice runs on its own time: this one is shown at 1000 ms, fully out at 1350 ms and
    // gone at 11675 ms, a second after the first.
    ASSERT_TRUE(popup.ShowNotice());
    // Slots start at 877 and 754; a third would start at 631, above the work area's top at 700.
    EXPECT_FALSE(popup.ShowNotice());
    clock.AdvanceTo(2000ms);
    const auto windows = popup.OpenWindows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0]->geometry(), QRect(1064, 877, 200, 121));
    EXPECT_EQ(windows[1]->geometry(), QRect(1064, 754, 200, 121));

    // Once both are gone the corner is free again.
    clock.AdvanceTo(30000ms);
    EXPECT_EQ(popup.OpenNoticeCount(), 0);
    ASSERT_TRUE(popup.ShowNotice());
    clock.AdvanceTo(31000ms);
    EXPECT_EQ(Only()->geometry(), QRect(1064, 877, 200, 121));
}

TEST_F(NoticePopupTest, ClickOnTheMessageOpensTheLinkAndCloses) {
    ASSERT_TRUE(popup.ShowNotice());
    clock.AdvanceTo(1000ms);
    NoticeWindow* window = Only();
    ASSERT_NE(window, nullptr);
    Click(window, window->MessageRect().center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("http://localhost/dorivadarev.php"));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(popup.OpenNoticeCount(), 0);
}

TEST_F(NoticePopupTest, ClickOnTheTitlePictureOrBackgroundOnlyCloses) {
    // One point each on the picture, the title and the empty lower left corner.
    for (const QPoint at : {QPoint(24, 24), QPoint(100, 14), QPoint(2, 118)}) {
        ASSERT_TRUE(popup.ShowNotice());
        // Relative, because the clock runs on over the three rounds: a second AdvanceTo(1000ms)
        // would not move it, and the new notice would stay hidden.
        clock.Advance(1000ms);
        NoticeWindow* window = Only();
        ASSERT_NE(window, nullptr);
        ASSERT_FALSE(window->MessageRect().contains(at));
        Click(window, at);
        EXPECT_EQ(popup.OpenNoticeCount(), 0) << at.x() << "," << at.y();
    }
    EXPECT_TRUE(opened.empty());
}

TEST_F(NoticePopupTest, ClickWhileSlidingHitsTheMovedMessage) {
    desktop.workArea = QRect(0, 30, 1280, 994); // top taskbar: the message comes out first
    ASSERT_TRUE(popup.ShowNotice());
    clock.Advance(25ms * 6); // 54 px out
    NoticeWindow* window = Only();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->height(), 54);
    // MessageRect is given for the full notice. With 54 of 121 px out, the content is shifted by
    // 54 - 121 = -67 px, and the click has to follow it.
    const QPoint message = window->MessageRect().center() + QPoint(0, 54 - 121);
    ASSERT_TRUE(window->rect().contains(message));
    Click(window, message);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(NoticePopupTest, MessageTurnsIntoTheLinkFontUnderThePointer) {
    ASSERT_TRUE(popup.ShowNotice());
    clock.AdvanceTo(1000ms);
    NoticeWindow* window = Only();
    ASSERT_NE(window, nullptr);
    auto move = [window](QPoint at) {
        QMouseEvent event(QEvent::MouseMove, at, window->mapToGlobal(at), Qt::NoButton,
                          Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window, &event);
    };
    move(window->MessageRect().center());
    EXPECT_TRUE(window->IsHovered());
    move(QPoint(3, 3));
    EXPECT_FALSE(window->IsHovered());
    move(window->MessageRect().center());
    // Leaving the window need not bring a move to a point outside the message, so the hover must
    // end on this event as well.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(window, &leave);
    EXPECT_FALSE(window->IsHovered());
}

TEST_F(NoticePopupTest, DrawsTheGradientAndThePictureTransparently) {
    // Picture: a blue square on a green key colour (its bottom-left pixel).
    QImage picture(32, 32, QImage::Format_RGB888);
    picture.fill(Qt::green);
    // The temporary painter ends with this statement; it must be finished before the image is
    // converted below.
    QPainter(&picture).fillRect(8, 8, 16, 16, Qt::blue);
    popup.Settings().iconBitmap = QPixmap::fromImage(picture);
    popup.Settings().title.clear();
    popup.Settings().text.clear();

    ASSERT_TRUE(popup.ShowNotice());
    clock.AdvanceTo(1000ms);
    const QImage shot = Only()->grab().toImage();
    ASSERT_EQ(shot.size(), QSize(200, 121));
    // Column 190 lies right of the picture, which covers 8 to 39. The bounds leave a little play
    // for how the gradient is rounded on its first and last rows.
    const QColor top = shot.pixelColor(190, 0);
    EXPECT_EQ(top.red(), 255);
    EXPECT_GE(top.green(), 253);
    EXPECT_GE(top.blue(), 250);
    const QColor bottom = shot.pixelColor(190, 120);
    EXPECT_EQ(bottom.red(), 255);
    EXPECT_NEAR(bottom.green(), 128, 2);
    EXPECT_LE(bottom.blue(), 3);
    // The picture starts at (8, 8), so this is its pixel (16, 16), inside the blue square.
    EXPECT_EQ(shot.pixelColor(8 + 16, 8 + 16), QColor(Qt::blue));
    // The key colour lets the gradient through: near white at the top of the picture.
    const QColor key = shot.pixelColor(9, 9);
    EXPECT_EQ(key.red(), 255);
    EXPECT_GT(key.green(), 240);
    EXPECT_GT(key.blue(), 200);
}

TEST_F(NoticePopupTest, CloseAllAndDestructionTakeTheNoticesDown) {
    ASSERT_TRUE(popup.ShowNotice());
    ASSERT_TRUE(popup.ShowNotice());
    clock.AdvanceTo(1000ms);
    auto windows = popup.OpenWindows();
    ASSERT_EQ(windows.size(), 2u);
    popup.CloseAll();
    EXPECT_EQ(popup.OpenNoticeCount(), 0);
    EXPECT_FALSE(windows[0]->isVisible());
    EXPECT_FALSE(windows[1]->isVisible());

    auto owned = std::make_unique<NoticePopup>();
    owned->SetDesktopProbe([this] { return desktop; });
    owned->SetTimerFactory(clock.Factory());
    ASSERT_TRUE(owned->ShowNotice());
    clock.Advance(100ms);
    QPointer<QWidget> window = owned->OpenWindows().front();
    ASSERT_TRUE(window->isVisible());
    owned.reset();
    // QPointer turns null when the widget is destroyed, and no event loop runs in between, so the
    // popup's destructor itself has to delete the window.
    EXPECT_TRUE(window.isNull());
}

} // namespace
} // namespace lumadesk
