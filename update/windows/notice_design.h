#pragma once

#include "update/popup/notice_settings.h"

#include <QString>

namespace lumadesk {

// The update window's designed notice: title, fonts, colours, size, timing, picture and link.
NoticeSettings UpdateNoticeDesign();

// The two messages of the check, each two lines joined by CR LF.
QString NoUpdateNoticeText();
QString UpdateAvailableNoticeText();

// Addresses on the maker's web server, whose host is a build setting.
std::string UpdatePageAddress();
QString NoticeLinkAddress();

} // namespace lumadesk
