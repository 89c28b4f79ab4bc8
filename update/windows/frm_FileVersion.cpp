/*
 * Shows version texts from the model in a label and passes the program's own version on to the
 * main window's title. Both show functions follow the same order: the model reads first, then the
 * label takes its VersionText. The model keeps a single text, so the last call decides what the
 * label and the update check see, while the main window's title changes only through
 * showOwnVersion.
 */
#include "update/windows/frm_FileVersion.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lumadesk {

// The label's first text comes from the model, so m_model must stay declared before
// m_lblfileversion in the class. The child widgets belong to this window; mainWindow is only
// pointed to and may be null.
TForm_FileVersion::TForm_FileVersion(QWidget* mainWindow, QWidget* parent)
    : QWidget(parent), m_mainWindow(mainWindow),
      m_lblfileversion(new QLabel(QString::fromStdString(m_model.VersionText()), this)),
      m_ownVersionButton(new QPushButton(QStringLiteral("Button1"), this)),
      m_companionName(new QLineEdit(QStringLiteral("zadeduzezuvar.exe"), this)),
      m_companionVersionButton(new QPushButton(QStringLiteral("Vers da edit"), this)) {
    setObjectName(QStringLiteral("Form_FileVersion"));
    setWindowTitle(QStringLiteral("Form_FileVersion"));
    resize(459, 128);
    m_lblfileversion->setObjectName(QStringLiteral("lblfileversion"));
    m_ownVersionButton->setObjectName(QStringLiteral("Button1"));
    m_companionName->setObjectName(QStringLiteral("Edit1"));
    m_companionVersionButton->setObjectName(QStringLiteral("Button2"));
    m_lblfileversion->setGeometry(24, 16, 400, 13);
    m_ownVersionButton->setGeometry(24, 48, 75, 25);
    m_companionName->setGeometry(120, 50, 200, 21);
    m_companionVersionButton->setGeometry(336, 48, 97, 25);
    connect(m_ownVersionButton, &QPushButton::clicked, this, &TForm_FileVersion::showOwnVersion);
    connect(m_companionVersionButton, &QPushButton::clicked, this,
            &TForm_FileVersion::showCompanionVersion);
}

void TForm_FileVersion::FormCreate() {
    showOwnVersion();
}

void TForm_FileVersion::showOwnVersion() {
    // The returned string is the window title; the version for the label is fetched separately,
    // after this call has updated the model.
    const std::string title = m_model.ShowOwnVersion();
    m_lblfileversion->setText(QString::fromStdString(m_model.VersionText()));
    if (m_mainWindow)
        m_mainWindow->setWindowTitle(QString::fromStdString(title));
}

void TForm_FileVersion::showCompanionVersion() {
    // Takes the file name from the edit field on each call, so a changed name counts from the next
    // click or update check.
    m_model.ShowCompanionVersion(m_companionName->text().toStdString());
    m_lblfileversion->setText(QString::fromStdString(m_model.VersionText()));
}

} // namespace lumadesk
