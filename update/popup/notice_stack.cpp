/*
 * Hands out slots counted outward from the taskbar edge.
 */
#include "update/popup/notice_stack.h"

namespace lumadesk {

std::optional<int> NoticeStack::Take(const NoticePlacement& placement, bool cascade) {
    // Gaps are not refilled: with 0 and 2 held, the next is 3. Without cascading, several notices
    // can hold 0.
    const int slot = (cascade && !m_taken.empty()) ? *m_taken.rbegin() + 1 : 0;
    if (!placement.Fits(slot))
        return std::nullopt;
    m_taken.insert(slot);
    return slot;
}

void NoticeStack::Release(int slot) {
    // Erasing by value would drop every holder of the slot.
    if (auto it = m_taken.find(slot); it != m_taken.end())
        m_taken.erase(it);
}

} // namespace lumadesk
