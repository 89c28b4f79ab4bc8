/*
 * Builds the panel's message boxes without showing them, leaving the caller to run them. MakeBox
 * sets what all of them share, and each maker then adds its buttons: a single OK through
 * AddOkButton, or the two of the exit question.
 */
#include "app/message_box_factory.h"

#include "app/application_title.h"

#include <QPushButton>

namespace lumadesk {
namespace {

std::unique_ptr<QMessageBox> MakeBox(QMessageBox::Icon icon, const QString& title,
                                     const QString& text, QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(icon, title, text, QMessageBox::NoButton, parent);
    // Without this Qt guesses the format, and a message that contains markup could be drawn as
    // rich text.
    box->setTextFormat(Qt::PlainText);
    return box;
}

void AddOkButton(QMessageBox& box) {
    QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
    box.setDefaultButton(ok);
    // With OK as the escape button too, Escape and closing the box end it the same way as Enter.
    box.setEscapeButton(ok);
}

QString ApplicationTitle() {
    return QString::fromUtf8(kApplicationTitle.data(),
                             static_cast<qsizetype>(kApplicationTitle.size()));
}

} // namespace

QString BoxText(const std::string& message) {
    QString text = QString::fromStdString(message);
    // "a\r\nb" becomes "a\nb"; a lone "\r" or "\n" stays as it is.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

std::unique_ptr<QMessageBox> MakePlainBox(const std::string& message, QWidget* parent) {
    auto box = MakeBox(QMessageBox::NoIcon, ApplicationTitle(), BoxText(message), parent);
    AddOkButton(*box);
    return box;
}

std::unique_ptr<QMessageBox> MakeInformationBox(const std::string& message, QWidget* parent) {
    auto box =
        MakeBox(QMessageBox::Information, QStringLiteral("Information"), BoxText(message), parent);
    AddOkButton(*box);
    return box;
}

std::unique_ptr<QMessageBox> MakeErrorBox(const std::string& message, QWidget* parent) {
    auto box =
        MakeBox(QMessageBox::Critical, ApplicationTitle(), BoxText(ErrorBoxText(message)), parent);
    AddOkButton(*box);
    return box;
}

// The box owns both buttons, so no and ok are valid only as long as exit.box lives. Callers
// compare them with the clicked button, since both have the same role.
ExitBox MakeExitBox(QWidget* parent) {
    ExitBox exit;
    exit.box = MakeBox(QMessageBox::Information, QStringLiteral("Information"),
                       QStringLiteral("Vuoi veramente chiudere Lumadesk?"), parent);
    // One role for both keeps them in the order added on every desktop's button layout.
    exit.no = exit.box->addButton(QStringLiteral("&No"), QMessageBox::ActionRole);
    exit.ok = exit.box->addButton(QStringLiteral("OK"), QMessageBox::ActionRole);
    // The cast holds because addButton with a text creates a QPushButton.
    exit.box->setDefaultButton(static_cast<QPushButton*>(exit.ok));
    exit.box->setEscapeButton(exit.no);
    return exit;
}

} // namespace lumadesk
