/*
 * Fills the four window pointers through a list of build and creation steps run during
 * construction. Later entries use windows built by earlier ones, so the list order matters.
 */
#include "app/window_set.h"

#include "app/error_box.h"
#include "app/fClient.h"
#include "app/imgzoomclient.h"
#include "app/startup_sequence.h"
#include "update/windows/CheckUpdate_interno.h"
#include "update/windows/frm_FileVersion.h"

namespace lumadesk {

WindowSet::WindowSet() {
    CreateWindowsInOrder(
        {
            {[this] { m_mainWindow = std::make_unique<TfrmClient>(); },
             [this] { m_mainWindow->FormCreate(); }},
            {[this] {
                 m_zoomWindow = std::make_unique<TForm_zoom>();
                 m_mainWindow->setZoomWindow(m_zoomWindow.get());
             },
             {}},
            {[this] { m_versionWindow = std::make_unique<TForm_FileVersion>(m_mainWindow.get()); },
             [this] { m_versionWindow->FormCreate(); }},
            {[this] {
                 // Dereferences the version window, so that entry must come first.
                 m_updateWindow = std::make_unique<Tform_checkupdate_interno>(*m_versionWindow);
             },
             [this] { m_updateWindow->FormCreate(); }},
        },
        &ShowErrorBox);
}

// Defined here, where the window types are complete, as unique_ptr needs to delete them.
WindowSet::~WindowSet() = default;

} // namespace lumadesk
