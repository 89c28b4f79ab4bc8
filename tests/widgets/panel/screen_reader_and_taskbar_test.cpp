// What reaches screen readers and taskbars beyond the controls themselves: each new log line
// as a notification inside the log, drawn nowhere; the zoom window's icon name; the program's
// taskbar entry kept while a notice is shown after hiding to the tray.
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/panel/panel_fakes.h"

#include "app/fClient.h"
#include "app/imgzoomclient.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace lumadesk {
namespace {

using testing::ScriptedServer;

// The names of the notifications among the accessible children of the log.
std::vector<QString> NotificationsInLog(QWidget& log) {
    std::vector<QString> names;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&log);
    for (int i = 0; accessible != nullptr && i < accessible->childCount(); ++i) {
        QAccessibleInterface* child = accessible->child(i);
        if (child != nullptr && child->role() == QAccessible::Notification) {
            names.push_back(child->text(QAccessible::Name));
        }
    }
    return names;
}

TEST(LogAnnouncementTest, EachNewLogLineIsANotificationOfTheLogThatDrawsNothing) {
    testing::TempFolder folder;
    testing::InPlaceRunner runner;
    testing::RecordingBoxes boxes;
    TfrmClient window(nullptr, {.boxes = &boxes,
                                .runner = &runner,
                                .programFolder = folder.path(),
                                .trayAvailable = false});
    const std::string jammed = "Errore di scansione: Document feeder jammed";
    ScriptedServer server({{.reply = jammed + "\r\n"}, {.reply = "\r\n"}});
    window.findChild<QLineEdit*>("edtServerPort")->setText(QString::number(server.port()));
    auto* log = window.findChild<QPlainTextEdit*>("Memo1");
    ASSERT_NE(log, nullptr);
    window.FormCreate();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QImage before = window.grab().toImage();

    auto* scan = window.findChild<QPushButton*>("BitBtn1");
    QTest::mouseClick(scan, Qt::LeftButton);
    EXPECT_EQ(log->toPlainText().toStdString(), jammed + "\n");
    EXPECT_EQ(NotificationsInLog(*log), std::vector<QString>{QString::fromStdString(jammed)});
    // The options area is closed: the window looks as it did.
    EXPECT_EQ(window.grab().toImage(), before);

    // A blank reply is a line in the log with nothing to announce.
    QTest::mouseClick(scan, Qt::LeftButton);
    EXPECT_EQ(log->toPlainText().toStdString(), jammed + "\n\n");
    EXPECT_EQ(NotificationsInLog(*log), std::vector<QString>{QString::fromStdString(jammed)});
}

// Taskbars that write a window's icon name on its button would show a blank one otherwise.
TEST(ZoomWindowNameTest, TheIconNameIsTheCaption) {
    TForm_zoom zoom;
    EXPECT_EQ(zoom.windowIconText(), "Lumadesk - Anteprima immagine");
    const struct {
        std::optional<QString> entry;
        QString caption;
    } cases[] = {
        {QStringLiteral("scan 01.jpg"), QStringLiteral("Lumadesk - Anteprima scan 01.jpg")},
        {std::nullopt, QStringLiteral("Lumadesk - Anteprima immagine")},
        {QStringLiteral(""), QStringLiteral("Lumadesk - Anteprima ")},
    };
    for (const auto& [entry, caption] : cases) {
        zoom.ShowZoom(Picture(), entry);
        EXPECT_EQ(zoom.windowTitle(), caption);
        EXPECT_EQ(zoom.windowIconText(), caption);
    }
}

// A notice keeps out of the taskbar: hidden to the tray while one is shown, the window stays
// minimised (its taskbar entry with it) until the last notice has gone.
class HideToTrayTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    }
    static QWidget* ShowNotice(QWidget& notice) {
        notice.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
        notice.show();
        return &notice;
    }

    testing::TempFolder m_folder;
    testing::InPlaceRunner m_runner;
    testing::RecordingBoxes m_boxes;
    TfrmClient m_window{nullptr,
                        {.boxes = &m_boxes,
                         .runner = &m_runner,
                         .programFolder = m_folder.path(),
                         .trayAvailable = true}};
};

TEST_F(HideToTrayTest, WithoutANoticeTheWindowIsWithdrawnAtOnce) {
    m_window.hideToTray();
    EXPECT_FALSE(m_window.isVisible());
    EXPECT_TRUE(m_window.model().hiddenInTray());
}

TEST_F(HideToTrayTest, WhileANoticeShowsTheWindowStaysMinimisedUntilTheLastNoticeGoes) {
    QWidget first;
    QWidget second;
    ShowNotice(first);
    ShowNotice(second);
    m_window.hideToTray();
    EXPECT_TRUE(m_window.isVisible() && m_window.isMinimized());
    EXPECT_TRUE(m_window.trayIcon()->isVisible());
    first.hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_window.isVisible()) << "one notice still shown";
    second.hide();
    QTRY_VERIFY(!m_window.isVisible());

    // Back from the tray, in its normal state.
    m_window.restoreFromTray(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(m_window.isVisible());
    EXPECT_FALSE(m_window.isMinimized());
    EXPECT_FALSE(m_window.model().hiddenInTray());
}

TEST_F(HideToTrayTest, BroughtBackThroughItsTaskbarEntryTheWindowIsBackFromTheTray) {
    QWidget notice;
    ShowNotice(notice);
    m_window.hideToTray();
    ASSERT_TRUE(m_window.isMinimized());
    // What the window manager does when the operator clicks the entry.
    m_window.setWindowState(Qt::WindowNoState);
    EXPECT_FALSE(m_window.model().hiddenInTray());
    QTRY_VERIFY(!m_window.trayIcon()->isVisible());
    // The notice going later leaves the window where it is.
    notice.hide();
    QCoreApplication::processEvents();
    EXPECT_TRUE(m_window.isVisible());
}

} // namespace
} // namespace lumadesk
