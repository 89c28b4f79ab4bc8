#include "app/worker_operation_runner.h"

#include "app/user_input_drop.h"

#include <QApplication>
#include <QEventLoop>
#include <exception>
#include <thread>

namespace lumadesk {

void WorkerOperationRunner::run(const std::function<void()>& work) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::exception_ptr failure;
    QEventLoop waiting;
    std::thread worker([&] {
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so it lands even when the loop has not started yet.
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    {
        // Qt's own exclusion of input only defers it until the wait ends: drop it instead.
        const UserInputDrop dropInput;
        waiting.exec();
    }
    // The loop also ends when the program is asked to end; the operation still ends first.
    worker.join();
    QApplication::restoreOverrideCursor();
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void WorkerOperationRunner::post(std::function<void()> step) {
    // Queued on the window thread ahead of the waiting loop's end, so it runs inside the wait.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(step), Qt::QueuedConnection);
}

} // namespace lumadesk
