#include "app/window_set.h"

#include "app/error_box.h"
#include "app/fClient.h"
#include "app/imgzoomclient.h"
#include "app/startup_sequence.h"
#include "update/windows/CheckUpdate_interno.h"
#include "update/windows/frm_FileVersion.h"

namespace lumadesk {

void CreateWindowSet() {
    std::vector<WindowCreation> windows;
    windows.push_back({[] { frmClient = new TfrmClient(); }, [] { frmClient->FormCreate(); }});
    windows.push_back({[] { Form_zoom = new TForm_zoom(); }, {}});
    windows.push_back({[] { Form_FileVersion = new TForm_FileVersion(frmClient); },
                       [] { Form_FileVersion->FormCreate(); }});
    windows.push_back(
        {[] { form_checkupdate_interno = new Tform_checkupdate_interno(Form_FileVersion); },
         [] { form_checkupdate_interno->FormCreate(); }});
    CreateWindowsInOrder(windows, &ShowErrorBox);
}

void DestroyWindowSet() {
    delete form_checkupdate_interno;
    form_checkupdate_interno = nullptr;
    delete Form_FileVersion;
    Form_FileVersion = nullptr;
    delete Form_zoom;
    Form_zoom = nullptr;
    delete frmClient;
    frmClient = nullptr;
}

} // namespace lumadesk
