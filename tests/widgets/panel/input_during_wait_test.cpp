// Input that arrives while a server operation waits is thrown away, not kept and replayed after
// the wait; only a box opened during the wait takes it, so that the box can be answered.
#include "app/worker_operation_runner.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace lumadesk {
namespace {

// Runs `input` on the window thread while an operation waits, then lets the operation end.
void DuringAnOperation(const std::function<void()>& input) {
    WorkerOperationRunner runner;
    std::atomic<bool> done = false;
    QTimer::singleShot(0, [&] {
        input();
        done = true;
    });
    runner.run([&] {
        while (!done) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Whatever had been kept back for later would arrive now.
    QCoreApplication::processEvents();
}

// A box with a text field, shown modal.
struct ModalBox {
    ModalBox() {
        new QVBoxLayout(&box);
        box.layout()->addWidget(field);
        box.setWindowModality(Qt::ApplicationModal);
    }
    QDialog box;
    QLineEdit* field = new QLineEdit;
};

TEST(InputDuringAnOperation, KeysClicksAndShortcutsToTheWindowAreThrownAway) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* field = new QLineEdit;
    auto* button = new QPushButton("Aggiorna");
    layout->addWidget(field);
    layout->addWidget(button);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QShortcut shortcut(QKeySequence(Qt::CTRL | Qt::Key_R), &window);
    shortcut.setContext(Qt::ApplicationShortcut);
    int shortcuts = 0;
    QObject::connect(&shortcut, &QShortcut::activated, [&] { ++shortcuts; });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto giveInput = [&] {
        QTest::keyClicks(field, "scan");
        QTest::mouseClick(button, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
    };

    DuringAnOperation(giveInput);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(shortcuts, 0);

    // The same input once the operation is over reaches each of its targets.
    giveInput();
    EXPECT_EQ(field->text(), "scan");
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(shortcuts, 1);
}

TEST(InputDuringAnOperation, OnlyABoxOpenedDuringTheWaitTakesInput) {
    ModalBox openBefore;
    openBefore.box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&openBefore.box));
    ModalBox openedDuring;

    DuringAnOperation([&] {
        // Open before the wait, the box is as much the operator's input as the window.
        QTest::keyClicks(openBefore.field, "lost");
        openedDuring.box.show();
        QTest::keyClicks(openedDuring.field, "answer");
        QTest::keyClicks(openBefore.field, "lost");
        openedDuring.box.hide();
    });
    EXPECT_EQ(openBefore.field->text(), "");
    EXPECT_EQ(openedDuring.field->text(), "answer");

    QTest::keyClicks(openBefore.field, "after");
    EXPECT_EQ(openBefore.field->text(), "after");
}

} // namespace
} // namespace lumadesk
