#pragma once

#include "app/panel_seams.h"
#include "app/window_geometry.h"
#include "server_link/image_list.h"
#include "server_link/server_operations.h"
#include "server_link/tcp_client.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace lumadesk {

// The main window's state and actions, apart from any widget: the view shows the state,
// forwards the operator's events here and is told what changed through the callbacks.
class MainWindowModel {
public:
    struct Callbacks {
        std::function<void()> imageListChanged;
        std::function<void(const std::string& line)> logLineAdded;
        // Loads a fetched file for the preview, off the window thread, with every costly step
        // of its first drawing; throws Failure with the preview's message. Returns the step
        // that puts the loaded picture in the preview, run on the window thread.
        std::function<std::function<void()>(const std::filesystem::path& storedFile)> loadPreview;
    };

    MainWindowModel(OperationRunner& runner, MessageBoxes& boxes, WindowActions& window,
                    std::filesystem::path programFolder, ClientTimeouts timeouts = {});

    void setCallbacks(Callbacks callbacks) { m_callbacks = std::move(callbacks); }

    // Connection fields: every operation reads them as they stand when it starts.
    ServerSettings& settings() { return m_settings; }
    const ServerSettings& settings() const { return m_settings; }

    // The entries in wire bytes, exactly as the server listed them: a fetch sends them back so.
    const ImageList& images() const { return m_images; }
    // The same entries as UTF-8 text, for display (the wire is Windows-1252).
    std::vector<std::string> imageTexts() const;
    const std::optional<std::size_t>& selectedIndex() const { return m_selected; }
    std::optional<std::string> selectedEntry() const;
    std::optional<std::string> selectedEntryText() const;
    void select(std::optional<std::size_t> index);

    // The scan replies as UTF-8 text.
    const std::vector<std::string>& logLines() const { return m_logLines; }
    bool hiddenInTray() const { return m_hiddenInTray; }
    bool operationRunning() const { return m_operationRunning; }
    const TcpClient& client() const { return m_client; }

    // The server operations; each shows its own failures and no-selection outcome. While one
    // runs, a second call returns without doing anything.
    void requestScan();
    void refreshImageList();
    void fetchSelectedImage();

    // The window's creation step: the options area starts closed.
    void formCreate();
    // Options area open exactly when the designed outer height is 438.
    int outerHeight() const { return m_outerHeight; }
    bool optionsOpen() const { return m_outerHeight == kOpenOuterHeight; }
    void toggleOptions();

    void hideToTray();
    void restoreFromTray();
    void exitWithConfirmation();

private:
    // Runs work through the runner unless an operation is running already; false then. A
    // Failure ends up in the plain message box.
    bool runOperation(const std::function<void()>& work);
    void showImageList(ImageList entries);

    OperationRunner& m_runner;
    MessageBoxes& m_boxes;
    WindowActions& m_window;
    std::filesystem::path m_programFolder;
    Callbacks m_callbacks;

    TcpClient m_client;
    ServerSettings m_settings;
    ImageList m_images;
    std::optional<std::size_t> m_selected;
    std::vector<std::string> m_logLines;
    int m_outerHeight = kOpenOuterHeight;
    bool m_hiddenInTray = false;
    bool m_operationRunning = false;
};

} // namespace lumadesk
