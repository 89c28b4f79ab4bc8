#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace lumadesk {

// Runs one server operation to its end. The window's runner keeps the desktop answered while
// it waits; tests run the work in place.
class OperationRunner {
public:
    virtual ~OperationRunner() = default;
    // Runs work and passes on whatever it throws.
    virtual void run(const std::function<void()>& work) = 0;
    // Called from inside work: has step run on the window thread while work goes on, before
    // run() returns. Runners that run the work in place run the step at once.
    virtual void post(std::function<void()> step) { step(); }
};

// The modal boxes of the main window; tests answer them.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // No icon, the application title, one "OK" button.
    virtual void showPlainMessage(const std::string& text) = 0;
    // Information icon, title "Information", one "OK" button.
    virtual void showInformation(const std::string& text) = 0;
    // "Vuoi veramente chiudere Lumadesk?" with "&No" and "OK"; true for "OK" only.
    virtual bool confirmExit() = 0;
};

// What the main window's actions do to the window itself and its tray icon.
class WindowActions {
public:
    virtual ~WindowActions() = default;
    virtual bool trayAvailable() const = 0;
    // Sizes the window for a designed outer height (title bar and frame included) on the
    // frame the desktop really draws.
    virtual void applyOuterHeight(int designedOuterHeight) = 0;
    virtual void hideWindow() = 0;
    virtual void minimiseWindow() = 0;
    // Shows the window at the place and height it had when it was hidden, in front.
    virtual void restoreWindow() = 0;
    virtual void showTrayIcon() = 0;
    virtual void hideTrayIcon() = 0;
    // Queues the end of the program; returns at once.
    virtual void requestTerminate() = 0;
};

// Stand-ins for what the main window reaches outside itself; empty ones take the real parts.
struct MainWindowSeams {
    MessageBoxes* boxes = nullptr;
    OperationRunner* runner = nullptr;
    std::optional<std::filesystem::path> programFolder;
    std::optional<bool> trayAvailable;
};

} // namespace lumadesk
