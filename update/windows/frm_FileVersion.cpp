#include "update/windows/frm_FileVersion.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace lumadesk {

TForm_FileVersion::TForm_FileVersion(QWidget* mainWindow, QWidget* parent)
    : QWidget(parent), m_mainWindow(mainWindow),
      m_lblfileversion(new QLabel(QString::fromStdString(m_model.VersionText()), this)),
      m_button1(new QPushButton(QStringLiteral("Button1"), this)),
      m_edit1(new QLineEdit(QStringLiteral("zadeduzezuvar.exe"), this)),
      m_button2(new QPushButton(QStringLiteral("Vers da edit"), this)) {
    setObjectName(QStringLiteral("Form_FileVersion"));
    setWindowTitle(QStringLiteral("Form_FileVersion"));
    resize(459, 128);
    m_lblfileversion->setObjectName(QStringLiteral("lblfileversion"));
    m_button1->setObjectName(QStringLiteral("Button1"));
    m_edit1->setObjectName(QStringLiteral("Edit1"));
    m_button2->setObjectName(QStringLiteral("Button2"));
    m_lblfileversion->setGeometry(24, 16, 400, 13);
    m_button1->setGeometry(24, 48, 75, 25);
    m_edit1->setGeometry(120, 50, 200, 21);
    m_button2->setGeometry(336, 48, 97, 25);
    connect(m_button1, &QPushButton::clicked, this, &TForm_FileVersion::Button1Click);
    connect(m_button2, &QPushButton::clicked, this, &TForm_FileVersion::Button2Click);
}

void TForm_FileVersion::FormCreate() {
    Button1Click();
}

void TForm_FileVersion::Button1Click() {
    const std::string title = m_model.ShowOwnVersion();
    m_lblfileversion->setText(QString::fromStdString(m_model.VersionText()));
    if (m_mainWindow)
        m_mainWindow->setWindowTitle(QString::fromStdString(title));
}

void TForm_FileVersion::Button2Click() {
    m_model.ShowCompanionVersion(m_edit1->text().toStdString());
    m_lblfileversion->setText(QString::fromStdString(m_model.VersionText()));
}

} // namespace lumadesk
