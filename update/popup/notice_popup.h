#pragma once

#include "update/popup/desktop_area.h"
#include "update/popup/notice_placement.h"
#include "update/popup/notice_settings.h"
#include "update/popup/notice_stack.h"
#include "update/popup/notice_timer.h"

#include <QObject>
#include <QUrl>

#include <functional>
#include <list>
#include <memory>
#include <vector>

namespace lumadesk {

class NoticeSlide;
class NoticeWindow;

// The notice component: each ShowNotice opens a notice with the settings of the moment; it
// slides out of the taskbar edge next to the earlier ones, waits, slides back and closes.
// The desktop, the clock and the link opener are seams, so the behaviour is testable.
class NoticePopup : public QObject {
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    explicit NoticePopup(QObject* parent = nullptr);
    ~NoticePopup() override;

    NoticeSettings& Settings() { return m_settings; }
    const NoticeSettings& Settings() const { return m_settings; }

    // False when the notice would not fit in the work area and is not shown.
    bool ShowNotice();
    void CloseAll();
    int OpenNoticeCount() const;
    // The open notices' windows, oldest first.
    std::vector<NoticeWindow*> OpenWindows() const;

    void SetDesktopProbe(DesktopProbe probe) { m_desktopProbe = std::move(probe); }
    void SetTimerFactory(NoticeTimerFactory factory) { m_timerFactory = std::move(factory); }
    void SetUrlOpener(UrlOpener opener) { m_urlOpener = std::move(opener); }

private:
    struct Notice;

    void Clicked(Notice& notice, bool onMessage);
    void Ended(Notice& notice);
    void Purge();

    NoticeSettings m_settings;
    NoticeStack m_stack;
    std::list<std::unique_ptr<Notice>> m_notices;
    DesktopProbe m_desktopProbe;
    NoticeTimerFactory m_timerFactory;
    UrlOpener m_urlOpener;
};

} // namespace lumadesk
