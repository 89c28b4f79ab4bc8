/*
 * Carries out the main window's actions on plain state and reaches the desktop only through the
 * runner, the boxes and the window interface. The three server actions go through runOperation,
 * which admits one at a time and turns exceptions into a message box. Work handed to the runner
 * fills local variables; members and view callbacks are updated after it returns or through a
 * posted step.
 */
#include "app/main_window_model.h"

#include "base/failure.h"
#include "server_link/wire_text.h"

#include <exception>

namespace lumadesk {

MainWindowModel::MainWindowModel(OperationRunner& runner, MessageBoxes& boxes,
                                 WindowActions& window, std::filesystem::path programFolder,
                                 ClientTimeouts timeouts)
    : m_runner(runner), m_boxes(boxes), m_window(window), m_programFolder(std::move(programFolder)),
      m_client(timeouts) {}

std::optional<std::string> MainWindowModel::selectedEntry() const {
    if (!m_selected || *m_selected >= m_images.size()) {
        return std::nullopt;
    }
    return m_images[*m_selected];
}

std::vector<std::string> MainWindowModel::imageTexts() const {
    std::vector<std::string> texts;
    texts.reserve(m_images.size());
    for (const auto& entry : m_images) {
        texts.push_back(DecodeWireText(entry));
    }
    return texts;
}

std::optional<std::string> MainWindowModel::selectedEntryText() const {
    const auto entry = selectedEntry();
    return entry ? std::optional<std::string>(DecodeWireText(*entry)) : std::nullopt;
}

void MainWindowModel::select(std::optional<std::size_t> index) {
    // An index past the end clears the selection: with three entries, 2 is kept and 3 selects
    // nothing.
    m_selected = index && *index < m_images.size() ? index : std::nullopt;
}

// True means that work ran to its end, so callers use its results only then. A refused call
// returns false without a box, a failed one after its box.
bool MainWindowModel::runOperation(const std::function<void()>& work) {
    if (m_operationRunning) {
        return false;
    }
    m_operationRunning = true;
    std::optional<std::string> failure;
    try {
        m_runner.run(work);
    } catch (const Failure& error) {
        failure = error.what();
    } catch (const std::exception& error) {
        // Anything else from the network layer is still the operation's failure to show.
        failure = error.what();
    }
    // Cleared before the box is shown, so an action started while the box is open is not refused.
    m_operationRunning = false;
    if (failure) {
        m_boxes.showPlainMessage(*failure);
        return false;
    }
    return true;
}

void MainWindowModel::requestScan() {
    // The work reads this copy, so edits to the connection fields during the wait do not reach a
    // running request.
    const ServerSettings settings = m_settings;
    std::string reply;
    if (!runOperation([&] { reply = RequestScan(m_client, settings); })) {
        return;
    }
    // The log only shows the reply, so it keeps its text.
    m_logLines.push_back(DecodeWireText(reply));
    if (m_callbacks.logLineAdded) {
        m_callbacks.logLineAdded(m_logLines.back());
    }
}

void MainWindowModel::refreshImageList() {
    if (m_operationRunning) {
        return;
    }
    const ServerSettings settings = m_settings;
    // The request works on a copy, which replaces m_images only on success. The posted step
    // empties the shown list on the window thread while the request is still going on.
    ImageList refreshed = m_images;
    // The window shows the list empty from the moment the request goes out; a failure before
    // it keeps the old entries.
    const bool succeeded = runOperation([&] {
        RefreshImageList(m_client, settings, refreshed,
                         [this] { m_runner.post([this] { showImageList({}); }); });
    });
    if (succeeded) {
        showImageList(std::move(refreshed));
    }
}

void MainWindowModel::showImageList(ImageList entries) {
    m_images = std::move(entries);
    // The old index would point at an unrelated entry of the new list.
    m_selected.reset();
    if (m_callbacks.imageListChanged) {
        m_callbacks.imageListChanged();
    }
}

void MainWindowModel::fetchSelectedImage() {
    // Tested before the selection, so a click during a running operation does not bring up the
    // no-selection message.
    if (m_operationRunning) {
        return;
    }
    const std::optional<std::string> entry = selectedEntry();
    if (!entry) {
        m_boxes.showInformation(std::string(kNoSelectionMessage));
        return;
    }
    const ServerSettings settings = m_settings;
    // The stored file is loaded in the same wait; its failures reach the same plain box.
    std::function<void()> showPreview;
    if (!runOperation([&] {
            const FetchResult result =
                FetchSelectedImage(m_client, settings, entry, m_programFolder);
            if (m_callbacks.loadPreview) {
                showPreview = m_callbacks.loadPreview(result.storedPath);
            }
        })) {
        return;
    }
    // Run here, after the wait, because this step touches the preview. It is empty when no
    // loadPreview callback is set.
    if (showPreview) {
        showPreview();
    }
}

void MainWindowModel::formCreate() {
    // The member starts at the open height, so optionsOpen() is true until this step has run.
    m_outerHeight = kClosedOuterHeight;
    m_window.applyOuterHeight(m_outerHeight);
}

void MainWindowModel::toggleOptions() {
    m_outerHeight = ToggledOuterHeight(m_outerHeight);
    m_window.applyOuterHeight(m_outerHeight);
}

void MainWindowModel::hideToTray() {
    if (!m_window.trayAvailable()) {
        // Without a notification area the hidden window would have no way back.
        m_window.minimiseWindow();
        return;
    }
    m_window.hideWindow();
    m_window.showTrayIcon();
    m_hiddenInTray = true;
}

void MainWindowModel::restoreFromTray() {
    // Only hideToTray's tray branch sets the flag, so a window that was merely minimised is left
    // alone here.
    if (!m_hiddenInTray) {
        return;
    }
    m_window.restoreWindow();
    m_window.hideTrayIcon();
    m_hiddenInTray = false;
}

void MainWindowModel::exitWithConfirmation() {
    if (m_boxes.confirmExit()) {
        m_window.requestTerminate();
    }
}

} // namespace lumadesk
