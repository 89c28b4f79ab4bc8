// The hidden version window with a stand-in main window.
#include "update/windows/frm_FileVersion.h"

#include "base/program_folder.h"
#include "update/core/file_version.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace lumadesk {
namespace {

class VersionWindowTest : public testing::Test {
protected:
    VersionWindowTest() { mainWindow.setWindowTitle("ORVEX Lumadesk"); }

    // Replaces the model's three sources: the version reader, the program's own path and the
    // companion's folder. The reader holds its own copy of versions, because it is called after
    // Fake has returned, and notes each path in asked; a path that is not in the map reads as
    // 0.0.0.0.
    void Fake(std::map<std::string, std::string> versions) {
        window.Model().SetSources({[this, versions](const std::filesystem::path& path) {
                                       asked.push_back(path.string());
                                       auto it = versions.find(path.string());
                                       return it == versions.end() ? "0.0.0.0" : it->second;
                                   },
                                   [] { return std::filesystem::path("/opt/orvex/lumadesk"); },
                                   [] { return std::filesystem::path("/opt/orvex"); }});
    }

    // Null when no child has both this object name and this type, so a control of the wrong class
    // is noticed too.
    template <typename T> T* Control(const char* name) {
        return window.findChild<T*>(QString::fromLatin1(name));
    }

    // Must come before window, which is built with its address and destroyed before it.
    QWidget mainWindow;
    TForm_FileVersion window{&mainWindow};
    std::vector<std::string> asked;
};

TEST_F(VersionWindowTest, DesignedControlsAndHidden) {
    EXPECT_EQ(window.windowTitle(), "Form_FileVersion");
    EXPECT_EQ(window.size(), QSize(459, 128));
    EXPECT_FALSE(window.isVisible());
    ASSERT_NE(Control<QLabel>("lblfileversion"), nullptr);
    // The label shows its own name as long as no version has been written to it.
    EXPECT_EQ(Control<QLabel>("lblfileversion")->text(), "lblfileversion");
    ASSERT_NE(Control<QPushButton>("Button1"), nullptr);
    EXPECT_EQ(Control<QPushButton>("Button1")->text(), "Button1");
    ASSERT_NE(Control<QLineEdit>("Edit1"), nullptr);
    EXPECT_EQ(Control<QLineEdit>("Edit1")->text(), "zadeduzezuvar.exe");
    ASSERT_NE(Control<QPushButton>("Button2"), nullptr);
    EXPECT_EQ(Control<QPushButton>("Button2")->text(), "Vers da edit");
}

TEST_F(VersionWindowTest, CreationPutsTheOwnVersionIntoTheMainTitle) {
    Fake({{"/opt/orvex/lumadesk", "2.10.0.7"}, {"/opt/orvex/zadeduzezuvar.exe", "1.4.0.0"}});
    // Looks up the program's own path, writes its version to the label and appends it to the title
    // already there, after a dash.
    window.FormCreate();
    EXPECT_EQ(mainWindow.windowTitle(), "ORVEX Lumadesk - 2.10.0.7");
    EXPECT_EQ(window.lblfileversion()->text(), "2.10.0.7");

    // The companion's version goes to the label only.
    window.showCompanionVersion();
    EXPECT_EQ(window.lblfileversion()->text(), "1.4.0.0");
    EXPECT_EQ(mainWindow.windowTitle(), "ORVEX Lumadesk - 2.10.0.7");
}

TEST_F(VersionWindowTest, CompanionPathIsTheFolderAndTheEditTextAsTyped) {
    Fake({});
    window.showCompanionVersion();
    window.companionName()->setText("sub/other.exe");
    window.showCompanionVersion();
    window.companionName()->setText("");
    window.showCompanionVersion();
    // Folder and text are joined as they stand: a subfolder is kept, and an empty text leaves the
    // folder with a trailing slash.
    EXPECT_EQ(asked, (std::vector<std::string>{"/opt/orvex/zadeduzezuvar.exe",
                                               "/opt/orvex/sub/other.exe", "/opt/orvex/"}));
}

TEST_F(VersionWindowTest, OwnBuildVersionReachesTheTitle) {
    // This test program carries the project's version note, like the panel.
    window.FormCreate();
    EXPECT_EQ(mainWindow.windowTitle(), "ORVEX Lumadesk - " LUMADESK_PROJECT_VERSION);
}

TEST_F(VersionWindowTest, MissingCompanionReadsAsZeros) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The real reader on a new, empty folder: the file named in the edit is not there, and that
    // must give zeros rather than an error.
    window.Model().SetSources({&FileVersionText, &ProgramPath, [&folder] {
                                   return std::filesystem::path(folder.path().toStdString());
                               }});
    window.showCompanionVersion();
    EXPECT_EQ(window.lblfileversion()->text(), "0.0.0.0");
}

TEST(VersionWindowAlone, CreationWithoutAMainWindowChangesOnlyTheLabel) {
    TForm_FileVersion window(nullptr);
    window.FormCreate();
    // The version comes from the real sources here, so the test only asks that the label no longer
    // shows its first text.
    EXPECT_NE(window.lblfileversion()->text(), "lblfileversion");
}

} // namespace
} // namespace lumadesk
