#pragma once

#include <QMessageBox>
#include <QString>
#include <memory>
#include <string>

namespace lumadesk {

// The standard boxes of the panel, built but not shown, so their make-up can be checked.

// Line breaks of the message texts ("Socket Error # 10061\r\nConnection refused.") as the
// box shows them.
QString BoxText(const std::string& message);

// No icon, the application title, one "OK".
std::unique_ptr<QMessageBox> MakePlainBox(const std::string& message, QWidget* parent = nullptr);
// Information icon, "Information", one "OK".
std::unique_ptr<QMessageBox> MakeInformationBox(const std::string& message,
                                                QWidget* parent = nullptr);
// Error icon, the application title, the text with its closing "." and one "OK".
std::unique_ptr<QMessageBox> MakeErrorBox(const std::string& message, QWidget* parent = nullptr);

// "Vuoi veramente chiudere Lumadesk?" with "&No" then "OK"; enter picks "OK", escape and
// closing the box pick "&No".
struct ExitBox {
    std::unique_ptr<QMessageBox> box;
    QAbstractButton* no = nullptr;
    QAbstractButton* ok = nullptr;
};
ExitBox MakeExitBox(QWidget* parent = nullptr);

} // namespace lumadesk
