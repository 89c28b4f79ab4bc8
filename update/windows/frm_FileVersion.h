#pragma once

#include "update/windows/version_window_model.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace lumadesk {

// The hidden version window: puts the panel's version into the main window's title and reads
// the companion executable's version for the update check.
class TForm_FileVersion : public QWidget {
    Q_OBJECT
public:
    explicit TForm_FileVersion(QWidget* mainWindow, QWidget* parent = nullptr);

    void FormCreate();
    // The panel's own version into lblfileversion and the main window's title.
    void showOwnVersion();
    // The version of the file named in the companion field (Edit1), in the program's folder,
    // into lblfileversion.
    void showCompanionVersion();

    QLabel* lblfileversion() const { return m_lblfileversion; }
    QLineEdit* companionName() const { return m_companionName; }
    VersionWindowModel& Model() { return m_model; }

private:
    QWidget* m_mainWindow;
    VersionWindowModel m_model;
    QLabel* m_lblfileversion;
    QPushButton* m_ownVersionButton;
    QLineEdit* m_companionName;
    QPushButton* m_companionVersionButton;
};

} // namespace lumadesk
