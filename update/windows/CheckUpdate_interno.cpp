/*
 * Connects the update agent to the tray notice. A check first has the version window read the
 * companion's version, then hands that version and the page address to the agent and starts it.
 * The agent's callbacks choose the notice text and open the notice. Events are processed while the
 * agent works, so notices can move and clicks can arrive in the middle of a check.
 */
#include "update/windows/CheckUpdate_interno.h"

#include "update/popup/notice_popup.h"
#include "update/windows/frm_FileVersion.h"
#include "update/windows/notice_design.h"

#include <QCoreApplication>

namespace lumadesk {

// The version window is held by reference and must outlive this one. The popup is a child object,
// deleted by the QWidget base destructor.
Tform_checkupdate_interno::Tform_checkupdate_interno(TForm_FileVersion& versionWindow,
                                                     QWidget* parent)
    : QWidget(parent), m_versionWindow(versionWindow), m_traypopup(new NoticePopup(this)) {
    setObjectName(QStringLiteral("form_checkupdate_interno"));
    m_traypopup->setObjectName(QStringLiteral("traypopup"));
    m_traypopup->Settings() = UpdateNoticeDesign();

    // These callbacks capture this; the agent is a member and so is destroyed together with the
    // window.
    m_mxWebUpdate.OnDownload = [this](WebUpdateAgent& sender, std::int32_t total,
                                      std::int32_t downloaded) {
        mxWebUpdateDownload(sender, total, downloaded);
    };
    m_mxWebUpdate.OnNoUpdateFound = [this](WebUpdateAgent& sender) {
        mxWebUpdateNoUpdateFound(sender);
    };
    m_mxWebUpdate.OnUpdateAvailable = [this](WebUpdateAgent& sender, const std::string& actual,
                                             const std::string& newVersion, bool& canUpdate) {
        mxWebUpdateUpdateAvailable(sender, actual, newVersion, canUpdate);
    };
    m_mxWebUpdate.ProcessPendingEvents = [] { QCoreApplication::processEvents(); };
}

Tform_checkupdate_interno::~Tform_checkupdate_interno() {
    m_traypopup->CloseAll();
}

void Tform_checkupdate_interno::FormCreate() {
    m_downloadAnswer = false;
    btn_UpdateClick();
}

void Tform_checkupdate_interno::btn_UpdateClick() {
    // Must come before the version is copied: the model holds one text, which may still be the
    // program's own version from showOwnVersion.
    readCompanionVersion();
    m_mxWebUpdate.ProductInfo.Version = m_versionWindow.Model().VersionText();
    m_mxWebUpdate.ProductInfo.SetURL(UpdatePageAddress());
    m_mxWebUpdate.CheckForNewVersion();
}

void Tform_checkupdate_interno::readCompanionVersion() {
    m_versionWindow.showCompanionVersion();
}

void Tform_checkupdate_interno::mxWebUpdateDownload(WebUpdateAgent&, std::int32_t, std::int32_t) {
    // The byte counts are not used; the call only gives the event loop a turn.
    QCoreApplication::processEvents();
}

void Tform_checkupdate_interno::mxWebUpdateNoUpdateFound(WebUpdateAgent&) {
    // The text must be set before ShowNotice, because the new window copies the settings as it is
    // built.
    m_traypopup->Settings().text = NoUpdateNoticeText();
    m_traypopup->ShowNotice();
}

void Tform_checkupdate_interno::mxWebUpdateUpdateAvailable(WebUpdateAgent&, const std::string&,
                                                           const std::string&, bool& canUpdate) {
    // This is the reply to the agent, passed back through the reference parameter.
    canUpdate = m_downloadAnswer;
    m_traypopup->Settings().text = UpdateAvailableNoticeText();
    m_traypopup->ShowNotice();
}

} // namespace lumadesk
