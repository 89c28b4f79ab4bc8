/*
 * Runs each box modally, so a call returns only once the box has closed.
 */
#include "app/qt_message_boxes.h"

#include "app/message_box_factory.h"

namespace lumadesk {

void QtMessageBoxes::showPlainMessage(const std::string& text) {
    MakePlainBox(text)->exec();
}

void QtMessageBoxes::showInformation(const std::string& text) {
    MakeInformationBox(text)->exec();
}

bool QtMessageBoxes::confirmExit() {
    const ExitBox exit = MakeExitBox();
    exit.box->exec();
    // Any other way of closing counts as no.
    return exit.box->clickedButton() == exit.ok;
}

} // namespace lumadesk
