/*
 * Opens notices and ties together the three parts of each one: its slot in the stack, its slide
 * and its window. The slide's extent drives the window's geometry and content offset, and a click
 * or the end of the slide leads through NoticeSlide::Close to Ended. Ended hides the window and
 * frees the slot at once, but the object itself stays in the list, marked as ended, until Purge
 * runs.
 */
#include "update/popup/notice_popup.h"

#include "update/popup/notice_slide.h"
#include "update/popup/notice_window.h"
#include "update/popup/notice_window_system.h"
#include "update/popup/qt_notice_timer.h"

#include <QDesktopServices>
#include <QTimer>

namespace lumadesk {

// The window and slide callbacks hold a reference to this object, so its address must not change
// while it is open; the list therefore stores it through a unique_ptr.
struct NoticePopup::Notice {
    int slot = 0;
    NoticePlacement placement;
    std::unique_ptr<NoticeSlide> slide;
    std::unique_ptr<NoticeWindow> window;
    bool ended = false;
};

NoticePopup::NoticePopup(QObject* parent)
    : QObject(parent), m_desktopProbe(&CurrentDesktopArea),
      m_timerFactory([] { return std::make_unique<QtNoticeTimer>(); }),
      m_urlOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {}

// Defined here because destroying the list needs the complete Notice type, which the header only
// declares.
NoticePopup::~NoticePopup() = default;

bool NoticePopup::ShowNotice() {
    Purge();
    const DesktopArea area = m_desktopProbe();
    NoticePlacement placement{TaskbarSideOf(area.desktop, area.workArea),
                              area.workArea,
                              m_settings.size,
                              m_settings.popupStartX,
                              m_settings.popupStartY,
                              m_settings.popupMarge};
    // The slot is taken before anything is built, so a refused notice leaves nothing to undo. From
    // here on the slot is held until Ended releases it.
    const auto slot = m_stack.Take(placement, m_settings.cascadePopups);
    if (!slot)
        return false;

    auto notice = std::make_unique<Notice>();
    notice->slot = *slot;
    notice->placement = placement;
    NoticeSlide::Timing timing;
    timing.length = placement.SlideLength();
    // Without scrolling one step covers the whole length: the first tick shows the notice complete
    // and the first closing tick ends it.
    timing.step = m_settings.allowScroll ? m_settings.scrollSpeed : timing.length;
    timing.stepInterval = m_settings.scrollInterval;
    timing.timeOut = m_settings.timeOut;
    notice->slide = std::make_unique<NoticeSlide>(timing, m_timerFactory());
    notice->window = std::make_unique<NoticeWindow>(m_settings);
    KeepOutOfTaskbar(*notice->window);

    // Stays valid after the move into the list below, which hands over the pointer and leaves the
    // Notice where it is.
    Notice& n = *notice;
    n.window->OnClicked = [this, &n](bool onMessage) { Clicked(n, onMessage); };
    n.slide->OnExtentChanged = [&n] {
        const int extent = n.slide->extent();
        if (extent <= 0) {
            n.window->hide();
            return;
        }
        n.window->setGeometry(n.placement.SlideRect(n.slot, extent));
        n.window->SetContentOffset(n.placement.ContentOffset(extent));
        n.window->show();
        // The last step of the slide is followed by nothing but the time-out.
        SendWindowRequestsNow();
    };
    n.slide->OnClosed = [this, &n] { Ended(n); };
    m_notices.push_back(std::move(notice));
    n.slide->Start();
    return true;
}

void NoticePopup::Clicked(Notice& notice, bool onMessage) {
    // The link and its switches come from the popup's settings at the time of the click, while the
    // window draws from the copy it took when it opened.
    const QUrl url = m_settings.url;
    notice.slide->Close();
    if (onMessage && m_settings.autoOpenUrl && m_settings.allowHyperlink && !url.isEmpty())
        m_urlOpener(url);
}

void NoticePopup::Ended(Notice& notice) {
    // Keeps the slot from being released twice, which could free one that another notice holds
    // when several share slot 0.
    if (notice.ended)
        return;
    notice.ended = true;
    notice.window->hide();
    m_stack.Release(notice.slot);
    // The notice may be ending inside its own timer or mouse handler: drop it afterwards.
    QTimer::singleShot(0, this, &NoticePopup::Purge);
}

void NoticePopup::Purge() {
    m_notices.remove_if([](const auto& notice) { return notice->ended; });
}

void NoticePopup::CloseAll() {
    // Closing only marks notices as ended and queues the purge, so the list does not change during
    // this loop.
    for (auto& notice : m_notices)
        notice->slide->Close();
}

int NoticePopup::OpenNoticeCount() const {
    int count = 0;
    // Ended notices can still be in the list until the queued purge, so the list's size would
    // count too many.
    for (const auto& notice : m_notices)
        count += notice->ended ? 0 : 1;
    return count;
}

std::vector<NoticeWindow*> NoticePopup::OpenWindows() const {
    std::vector<NoticeWindow*> windows;
    for (const auto& notice : m_notices)
        if (!notice->ended)
            windows.push_back(notice->window.get());
    return windows;
}

} // namespace lumadesk
