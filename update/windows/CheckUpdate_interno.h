#pragma once

#include "update/core/web_update_agent.h"

#include <QWidget>

#include <cstdint>
#include <string>

namespace lumadesk {

class NoticePopup;
class TForm_FileVersion;

// The hidden update window: at its creation it checks the update page against the companion
// executable's version and tells the outcome in a sliding notice. It never downloads.
class Tform_checkupdate_interno : public QWidget {
    Q_OBJECT
public:
    explicit Tform_checkupdate_interno(TForm_FileVersion& versionWindow, QWidget* parent = nullptr);
    ~Tform_checkupdate_interno() override;

    void FormCreate();
    void btn_UpdateClick();
    void readCompanionVersion();

    void mxWebUpdateDownload(WebUpdateAgent& sender, std::int32_t total, std::int32_t downloaded);
    void mxWebUpdateNoUpdateFound(WebUpdateAgent& sender);
    void mxWebUpdateUpdateAvailable(WebUpdateAgent& sender, const std::string& actualVersion,
                                    const std::string& newVersion, bool& canUpdate);

    WebUpdateAgent& mxWebUpdate() { return m_mxWebUpdate; }
    NoticePopup* traypopup() const { return m_traypopup; }

private:
    TForm_FileVersion& m_versionWindow;
    WebUpdateAgent m_mxWebUpdate;
    NoticePopup* m_traypopup;
    // The answer to the agent's download question; nothing ever makes it true.
    bool m_downloadAnswer = false;
};

} // namespace lumadesk
