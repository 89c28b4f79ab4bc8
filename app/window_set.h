#pragma once

#include <memory>

class TfrmClient;

namespace lumadesk {

class TForm_zoom;
class TForm_FileVersion;
class Tform_checkupdate_interno;

// The panel's four windows, created in their fixed order (main window, zoom, version, update
// check) and each handed the windows it works with. Every window is held by the set before
// its creation step runs; a failing creation step is shown in the error box and start-up goes
// on. The set owns the windows for the whole run and destroys them last created first, so the
// main window goes last, taking its tray icon and any open server connection with it.
class WindowSet {
public:
    WindowSet();
    ~WindowSet();
    WindowSet(const WindowSet&) = delete;
    WindowSet& operator=(const WindowSet&) = delete;

    TfrmClient& mainWindow() const { return *m_mainWindow; }
    TForm_zoom& zoomWindow() const { return *m_zoomWindow; }
    TForm_FileVersion& versionWindow() const { return *m_versionWindow; }
    Tform_checkupdate_interno& updateWindow() const { return *m_updateWindow; }

private:
    // Declared in creation order: members are destroyed in the reverse order.
    std::unique_ptr<TfrmClient> m_mainWindow;
    std::unique_ptr<TForm_zoom> m_zoomWindow;
    std::unique_ptr<TForm_FileVersion> m_versionWindow;
    std::unique_ptr<Tform_checkupdate_interno> m_updateWindow;
};

} // namespace lumadesk
