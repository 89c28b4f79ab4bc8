#pragma once

#include "app/panel_seams.h"

namespace lumadesk {

// The main window's boxes, shown modally on the desktop.
class QtMessageBoxes : public MessageBoxes {
public:
    void showPlainMessage(const std::string& text) override;
    void showInformation(const std::string& text) override;
    bool confirmExit() override;
};

} // namespace lumadesk
