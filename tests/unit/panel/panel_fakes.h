#pragma once

#include "app/panel_seams.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace lumadesk::testing {

// Runs the operation in place, optionally doing something in the middle of it (as an operator
// clicking again while the window waits).
class InPlaceRunner : public OperationRunner {
public:
    void run(const std::function<void()>& work) override {
        ++runs;
        if (duringRun) {
            duringRun();
        }
        inside = true;
        std::exception_ptr failure;
        try {
            work();
        } catch (...) {
            failure = std::current_exception();
        }
        if (afterWork) {
            afterWork();
        }
        inside = false;
        if (failure) {
            std::rethrow_exception(failure);
        }
    }
    std::function<void()> duringRun;
    std::function<void()> afterWork; // still inside the wait, the work done
    int runs = 0;
    bool inside = false; // while the work runs, as the window waits
};

// Records what the boxes would show and answers the exit question.
class RecordingBoxes : public MessageBoxes {
public:
    void showPlainMessage(const std::string& text) override { plain.push_back(text); }
    void showInformation(const std::string& text) override { information.push_back(text); }
    bool confirmExit() override {
        ++exitQuestions;
        return exitAnswer;
    }
    std::vector<std::string> plain;
    std::vector<std::string> information;
    int exitQuestions = 0;
    bool exitAnswer = false;
};

// Records the window actions in order.
class RecordingWindow : public WindowActions {
public:
    bool trayAvailable() const override { return tray; }
    void applyOuterHeight(int height) override { heights.push_back(height); }
    void hideWindow() override { actions.push_back("hide"); }
    void minimiseWindow() override { actions.push_back("minimise"); }
    void restoreWindow() override { actions.push_back("restore"); }
    void showTrayIcon() override { actions.push_back("tray on"); }
    void hideTrayIcon() override { actions.push_back("tray off"); }
    void requestTerminate() override { actions.push_back("terminate"); }

    bool tray = true;
    std::vector<int> heights;
    std::vector<std::string> actions;
};

} // namespace lumadesk::testing
