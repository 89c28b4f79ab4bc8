#pragma once

#include "update/popup/notice_placement.h"

#include <optional>
#include <set>

namespace lumadesk {

// Which slots the open notices hold. A new notice goes beyond the farthest open one, so a
// notice never slides in under another; when that slot leaves the work area it is refused.
class NoticeStack {
public:
    std::optional<int> Take(const NoticePlacement& placement, bool cascade = true);
    void Release(int slot);
    int TakenCount() const { return static_cast<int>(m_taken.size()); }

private:
    std::multiset<int> m_taken;
};

} // namespace lumadesk
