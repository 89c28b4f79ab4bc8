// The standard boxes' make-up, the error box reached from the event loop, and server
// operations running off the user-interface thread.
#include "app/error_box.h"
#include "app/message_box_factory.h"
#include "app/worker_operation_runner.h"
#include "base/failure.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace lumadesk {
namespace {

std::vector<QString> ButtonTexts(const QMessageBox& box) {
    std::vector<QString> texts;
    for (QAbstractButton* button : box.buttons()) {
        texts.push_back(button->text());
    }
    return texts;
}

TEST(MessageBoxes, PlainInformationAndErrorBoxesCarryTheirTitlesIconsAndOneOk) {
    const auto plain = MakePlainBox("Socket Error # 10061\r\nConnection refused.");
    EXPECT_EQ(plain->windowTitle(), "Pannello di ORVEX Lumadesk");
    EXPECT_EQ(plain->icon(), QMessageBox::NoIcon);
    EXPECT_EQ(plain->text(), "Socket Error # 10061\nConnection refused.");
    EXPECT_EQ(ButtonTexts(*plain), std::vector<QString>{"OK"});

    const auto information = MakeInformationBox("Impossibile procedere !");
    EXPECT_EQ(information->windowTitle(), "Information");
    EXPECT_EQ(information->icon(), QMessageBox::Information);
    EXPECT_EQ(ButtonTexts(*information), std::vector<QString>{"OK"});

    const auto error = MakeErrorBox("JPEG error #42");
    EXPECT_EQ(error->windowTitle(), "Pannello di ORVEX Lumadesk");
    EXPECT_EQ(error->icon(), QMessageBox::Critical);
    EXPECT_EQ(error->text(), "JPEG error #42.");
    EXPECT_EQ(ButtonTexts(*error), std::vector<QString>{"OK"});
}

TEST(MessageBoxes, ExitBoxOffersNoThenOkWithOkOnEnterAndNoOnEscape) {
    struct Case {
        int key;
        const char* chosen;
    };
    for (const Case c : {Case{Qt::Key_Return, "OK"}, Case{Qt::Key_Escape, "&No"}}) {
        ExitBox exit = MakeExitBox();
        EXPECT_EQ(exit.box->windowTitle(), "Information");
        EXPECT_EQ(exit.box->text(), "Vuoi veramente chiudere Lumadesk?");
        EXPECT_EQ(exit.box->icon(), QMessageBox::Information);
        exit.box->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(exit.box.get()));
        EXPECT_LT(exit.no->mapToGlobal(QPoint()).x(), exit.ok->mapToGlobal(QPoint()).x());
        EXPECT_EQ(exit.no->text(), "&No");
        EXPECT_EQ(exit.ok->text(), "OK");
        EXPECT_EQ(exit.box->buttons().size(), 2);
        QTest::keyClick(exit.box.get(), static_cast<Qt::Key>(c.key));
        ASSERT_NE(exit.box->clickedButton(), nullptr);
        EXPECT_EQ(exit.box->clickedButton()->text(), c.chosen);
    }
    // Closing the box counts as "&No".
    ExitBox exit = MakeExitBox();
    exit.box->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(exit.box.get()));
    exit.box->close();
    EXPECT_EQ(exit.box->clickedButton(), exit.no);
}

// An object whose event handler fails, as a handler of the panel may.
class FailingHandler : public QObject {
public:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User) {
            ++handled;
            throw Failure("Gestore fallito");
        }
        return QObject::event(event);
    }
    int handled = 0;
};

TEST(EventLoop, FailureEscapingAHandlerGoesToTheErrorBoxAndTheLoopGoesOn) {
    std::vector<std::string> shown;
    SetErrorBoxHandler([&shown](const std::string& message) { shown.push_back(message); });
    FailingHandler handler;
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    QCoreApplication::postEvent(&handler, new QEvent(QEvent::User));
    QTRY_COMPARE(handler.handled, 2);
    SetErrorBoxHandler({});
    EXPECT_EQ(shown, (std::vector<std::string>{"Gestore fallito", "Gestore fallito"}));
}

TEST(WorkerOperationRunner, RunsOffTheWindowThreadWithABusyCursorWhileEventsGoOn) {
    WorkerOperationRunner runner;
    std::atomic<bool> release = false;
    std::thread::id workerThread;
    bool busyWhileWaiting = false;
    // A timer firing during the wait shows the loop still runs; it lets the work finish.
    QTimer::singleShot(0, [&] {
        busyWhileWaiting = QApplication::overrideCursor() &&
                           QApplication::overrideCursor()->shape() == Qt::WaitCursor;
        release = true;
    });
    runner.run([&] {
        workerThread = std::this_thread::get_id();
        while (!release) {
            std::this_thread::yield();
        }
    });
    EXPECT_NE(workerThread, std::this_thread::get_id());
    EXPECT_TRUE(busyWhileWaiting);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    try {
        runner.run([] { throw Failure("Socket Error # 10061\r\nConnection refused."); });
        ADD_FAILURE() << "the failure did not come back";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Socket Error # 10061\r\nConnection refused.");
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(WorkerOperationRunner, StepsPostedByTheWorkRunOnTheWindowThreadBeforeTheWaitEnds) {
    WorkerOperationRunner runner;
    std::vector<std::thread::id> stepThreads;
    runner.run([&] {
        for (int i = 0; i < 2; ++i) {
            runner.post([&] { stepThreads.push_back(std::this_thread::get_id()); });
        }
    });
    EXPECT_EQ(stepThreads, std::vector<std::thread::id>(2, std::this_thread::get_id()));
}

} // namespace
} // namespace lumadesk
