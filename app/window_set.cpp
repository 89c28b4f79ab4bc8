#include "app/window_set.h"

#include "app/error_box.h"
#include "app/fClient.h"
#include "app/startup_sequence.h"

#ifdef LUMADESK_HAVE_ZOOM
#include "app/imgzoomclient.h"
#endif
#ifdef LUMADESK_HAVE_UPDATE_WINDOWS
#include "update/windows/CheckUpdate_interno.h"
#include "update/windows/frm_FileVersion.h"
#endif

namespace lumadesk {

void CreateWindowSet() {
    std::vector<WindowCreation> windows;
    windows.push_back({[] { frmClient = new TfrmClient(); }, [] { frmClient->FormCreate(); }});
#ifdef LUMADESK_HAVE_ZOOM
    windows.push_back({[] { Form_zoom = new TForm_zoom(); }, {}});
#endif
#ifdef LUMADESK_HAVE_UPDATE_WINDOWS
    windows.push_back({[] { Form_FileVersion = new TForm_FileVersion(frmClient); },
                       [] { Form_FileVersion->FormCreate(); }});
    windows.push_back(
        {[] { form_checkupdate_interno = new Tform_checkupdate_interno(Form_FileVersion); },
         [] { form_checkupdate_interno->FormCreate(); }});
#endif
    CreateWindowsInOrder(windows, &ShowErrorBox);
}

void DestroyWindowSet() {
#ifdef LUMADESK_HAVE_UPDATE_WINDOWS
    delete form_checkupdate_interno;
    form_checkupdate_interno = nullptr;
    delete Form_FileVersion;
    Form_FileVersion = nullptr;
#endif
#ifdef LUMADESK_HAVE_ZOOM
    delete Form_zoom;
    Form_zoom = nullptr;
#endif
    delete frmClient;
    frmClient = nullptr;
}

} // namespace lumadesk
