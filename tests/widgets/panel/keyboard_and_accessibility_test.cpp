// The panel without a mouse: names a screen reader announces, the focus path, Enter and space
// on buttons, and the boxes answered from the keyboard.
#include "tests/support/free_port.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/panel/panel_fakes.h"

#include "app/fClient.h"
#include "app/image_view.h"
#include "app/imgzoomclient.h"
#include "app/message_box_factory.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

using testing::InPlaceRunner;
using testing::RecordingBoxes;
using testing::ScriptedServer;
using testing::TempFolder;

// These are the object names that control() looks up. The Enter and space test presses three keys
// on each one, so a button added here also changes the box totals that test expects.
const char* const kButtons[] = {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn6", "BitBtn7"};

// Each test gets a fresh window wired to recording boxes and an in-place runner, with its own
// temporary folder as the program folder. Keys go to whatever holds the focus, so a test first
// moves the focus with setFocus or tabTo() and then calls press().
class KeyboardTest : public ::testing::Test {
protected:
    // QApplication::focusWidget() is null while no window of the program is active, so press()
    // would have no target without this wait. A fatal failure here makes GoogleTest skip the test
    // body.
    void SetUp() override {
        m_window.show();
        QApplication::setActiveWindow(&m_window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // Finds a child by both type and object name, so a right name with the wrong type counts as
    // missing. A miss records a failure without ending the test, and null is returned.
    template <typename T = QWidget> T* control(const char* name) {
        auto* found = m_window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QWidget* focused() { return QApplication::focusWidget(); }
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(focused(), static_cast<Qt::Key>(key), modifiers);
    }
    // Tabs from wherever the focus is to the named control, as an operator would.
    void tabTo(const char* name) {
        // The name is compared before each Tab, so no key is sent if the focus is already there.
        // The focus path has eleven stops, so twelve presses are enough to go round it once. From
        // edtServerPort to BitBtn2, for example, takes seven.
        for (int presses = 0; presses < 12 && focused()->objectName() != name; ++presses) {
            press(Qt::Key_Tab);
        }
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on
        // after it.
        ASSERT_EQ(focused()->objectName(), name);
    }
    void usePort(int port) { control<QLineEdit>("edtServerPort")->setText(QString::number(port)); }

    TempFolder m_folder;
    InPlaceRunner m_runner;
    RecordingBoxes m_boxes;
    // Declared last because it is given the addresses of m_boxes and m_runner and the path of
    // m_folder. Members are built in declaration order and destroyed in reverse, so those three
    // outlive the window.
    TfrmClient m_window{nullptr,
                        {.boxes = &m_boxes,
                         .runner = &m_runner,
                         .programFolder = m_folder.path(),
                         .trayAvailable = false}};
};

TEST_F(KeyboardTest, ScreenReadersHearWhatEachControlIs) {
    const std::pair<const char*, QString> names[] = {
        {"BitBtn6", "Apre/Chiude opzioni Lumadesk"},
        {"BitBtn2", "Aggiorna lista immagini dal server"},
        {"BitBtn1", "Richiede una nuova scansione di un documento"},
        {"BitBtn3", "Preleva dal server immagine selezionata"},
        {"BitBtn4", "Iconizza sulla barra"},
        {"BitBtn7", "Chiude Lumadesk"},
        {"imgMain", "Doppio click per lo zoom del doclumento"},
        {"Image1", "Logo ORVEX Lumadesk"},
        {"lstAvailableImages", "Lista immagini acquisite sul server"},
        {"edtServerHost", "Server"},
        {"edtServerPort", "Porta"},
        {"Edit1", "ID Postazione"},
        {"Memo1", "Log"},
        {"GroupBox2", "Connessione  ORVEX Lumahost"},
        {"GroupBox1", "Log"},
    };
    for (const auto& [name, expected] : names) {
        QWidget* widget = control(name);
        ASSERT_NE(widget, nullptr);
        // What the accessibility bridge hands to the screen reader.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        ASSERT_NE(accessible, nullptr) << name;
        // The expected names of the buttons and of imgMain are also their tooltip texts, so a
        // change of wording has to be made in the tooltip test as well.
        EXPECT_EQ(accessible->text(QAccessible::Name), expected) << name;
    }
    // The name is not shown: the exit button keeps its caption, the fields their texts.
    EXPECT_EQ(control<QPushButton>("BitBtn7")->text(), "&");
    EXPECT_EQ(control<QLineEdit>("edtServerPort")->text(), "8090");
}

TEST_F(KeyboardTest, EnterAndSpaceClickTheFocusedButtonAndNothingElse) {
    // Nothing listens on this port, so each scan and each list request ends in a plain box instead
    // of waiting for a reply.
    usePort(testing::ClosedPort());
    for (const char* name : kButtons) {
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier},
                                             std::pair{Qt::Key_Enter, Qt::KeypadModifier},
                                             std::pair{Qt::Key_Space, Qt::NoModifier}}) {
            // BitBtn4 takes the window off the desktop, so every round shows and activates it
            // again before the focus is set and checked.
            m_window.show();
            QApplication::setActiveWindow(&m_window);
            control(name)->setFocus();
            ASSERT_EQ(focused(), control(name));
            QSignalSpy clicks(control<QPushButton>(name), &QPushButton::clicked);
            press(key, modifiers);
            EXPECT_EQ(clicks.count(), 1) << name << " key " << key;
            // A held key clicks once, not once per repeat.
            QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
            // The event is built by hand, with its last argument marking it as an auto-repeat,
            // because keyClick sends a fresh press and release. The spy still holds the first
            // click, so a count of 1 means the repeat added none.
            QApplication::sendEvent(control(name), &repeat);
            EXPECT_EQ(clicks.count(), 1) << name << " repeat of " << key;
        }
    }
    // The clicks reached their actions: the refused scan, list and the no-selection fetch.
    EXPECT_EQ(m_boxes.plain.size(), 6u);
    // Three keys on each button give the totals: BitBtn1 and BitBtn2 make 3 + 3 = 6 plain boxes,
    // BitBtn3 with nothing selected makes 3 information boxes, and BitBtn7 asks 3 times.
    EXPECT_EQ(m_boxes.information.size(), 3u);
    EXPECT_EQ(m_boxes.exitQuestions, 3);
}

TEST_F(KeyboardTest, EnterElsewhereClicksNoButtonForNoneIsTheDefault) {
    std::vector<std::unique_ptr<QSignalSpy>> clicks;
    // The buttons are gathered from the window and not from kButtons, so one missing from that
    // list is still watched.
    for (QPushButton* button : m_window.findChildren<QPushButton*>()) {
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->objectName().data();
        // A QSignalSpy is a QObject and cannot be copied or moved, so the vector holds pointers to
        // them.
        clicks.push_back(std::make_unique<QSignalSpy>(button, &QPushButton::clicked));
    }
    for (const char* name :
         {"lstAvailableImages", "Memo1", "edtServerHost", "edtServerPort", "Edit1"}) {
        control(name)->setFocus();
        press(Qt::Key_Return);
        press(Qt::Key_Enter, Qt::KeypadModifier);
    }
    for (const auto& spy : clicks) {
        EXPECT_EQ(spy->count(), 0);
    }
    // The list is empty here, and Enter on it must stay silent, although BitBtn3 with nothing
    // selected does raise an information box.
    EXPECT_EQ(m_boxes.plain.size() + m_boxes.information.size(), 0u);
    EXPECT_EQ(m_boxes.exitQuestions, 0);
}

TEST_F(KeyboardTest, RefreshSelectByArrowsAndFetchWithoutTheMouse) {
    ScriptedServer server(
        {{.reply = "a.gif,b.gif,c.gif\r\n"}, {.reply = "not a gif"}, {.reply = "a.gif\r\n"}});
    control("edtServerPort")->setFocus();
    // Selects the 8090 already in the field, so the digits typed next replace it instead of being
    // added to it.
    press(Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focused(), QString::number(server.port()));

    tabTo("BitBtn2");
    press(Qt::Key_Return);
    auto* list = control<QListWidget>("lstAvailableImages");
    ASSERT_EQ(list->count(), 3);

    // The focus marks the first entry without choosing it; Down chooses the next.
    tabTo("lstAvailableImages");
    EXPECT_TRUE(list->selectedItems().isEmpty());
    press(Qt::Key_Down);
    // Down lands on the second entry because the first was already current, though not selected.
    ASSERT_EQ(list->selectedItems().size(), 1);
    EXPECT_EQ(list->selectedItems().front()->text(), "b.gif");

    tabTo("BitBtn3");
    press(Qt::Key_Return);
    // Commands are numbered from 0 in order of request: 0 was the refresh, 1 is this fetch.
    EXPECT_EQ(server.command(1), "PIC:b.gif\r\n");
    // The received bytes are stored under the entry's name in the program folder even though they
    // are no picture.
    EXPECT_EQ(testing::ReadFile(m_folder.path() / "b.gif"), "not a gif");
    EXPECT_EQ(focused()->objectName(), "BitBtn3") << "the focus stays for the next fetch";

    // Up from the first entry stays on it; the selection is the one the next fetch takes.
    tabTo("lstAvailableImages");
    // The selection is on b.gif, row 1. The first Up moves to row 0 and the second has nowhere
    // further to go.
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(m_window.model().selectedEntry(), "a.gif");
}

TEST_F(KeyboardTest, EnterOnTheSelectedEntryFetchesItAsTheDoubleClickDoes) {
    ScriptedServer server({{.reply = "a.gif,b.gif\r\n"}, {.reply = "not a gif"}});
    usePort(server.port());
    control<QPushButton>("BitBtn2")->click();
    tabTo("lstAvailableImages");
    press(Qt::Key_Down);
    // With two entries, a second Down cannot go past b.gif.
    press(Qt::Key_Down);
    ASSERT_EQ(m_window.model().selectedEntry(), "b.gif");
    press(Qt::Key_Return);
    EXPECT_EQ(server.command(1), "PIC:b.gif\r\n");
    EXPECT_EQ(testing::ReadFile(m_folder.path() / "b.gif"), "not a gif");
    EXPECT_EQ(focused()->objectName(), "lstAvailableImages");
}

// The preview opens the zoom window without a mouse: by the zoom key anywhere in the window,
// and by the action a screen reader offers on the preview, which names that key.
TEST_F(KeyboardTest, ThePreviewOpensTheZoomByItsKeyAndByItsAccessibleAction) {
    TForm_zoom zoom;
    m_window.setZoomWindow(&zoom);
    const QKeySequence zoomKey(QKeySequence::ZoomIn);
    // The key bound to ZoomIn depends on the platform; an empty sequence would make the presses
    // below meaningless.
    ASSERT_FALSE(zoomKey.isEmpty());
    for (const char* name : {"lstAvailableImages", "BitBtn3", "edtServerHost", "Memo1"}) {
        // Hidden at the start of each round, so that being visible afterwards is the work of this
        // round's key.
        zoom.hide();
        control(name)->setFocus();
        QTest::keySequence(focused(), zoomKey);
        EXPECT_TRUE(zoom.isVisible()) << name;
    }
    EXPECT_EQ(zoom.page()->picture().graphic(), control<ImageView>("imgMain")->picture().graphic());

    zoom.hide();
    QAccessibleInterface* preview = QAccessible::queryAccessibleInterface(control("imgMain"));
    ASSERT_NE(preview, nullptr);
    QAccessibleActionInterface* actions = preview->actionInterface();
    ASSERT_NE(actions, nullptr);
    // From here on this local string hides the fixture's press() helper.
    const QString press = QAccessibleActionInterface::pressAction();
    ASSERT_TRUE(actions->actionNames().contains(press));
    EXPECT_EQ(actions->keyBindingsForAction(press),
              QStringList{zoomKey.toString(QKeySequence::NativeText)});
    actions->doAction(press);
    EXPECT_TRUE(zoom.isVisible());
    // No file has been fetched, so the title ends in the general word; after a fetch it carries
    // the file name.
    EXPECT_EQ(zoom.windowTitle(), "Lumadesk - Anteprima immagine");
    // The zoom window is a local and is destroyed before the fixture's main window, which must not
    // be left pointing at it.
    m_window.setZoomWindow(nullptr);
}

// Each standard box answered from the keyboard, the keys going through the box's window as the
// desktop delivers them: to its focused button, or to its shortcuts.
TEST(KeyboardBoxes, OkBoxesCloseOnEnterSpaceAndEscape) {
    // Factories and not finished boxes, because a box keeps its clicked button once answered and
    // each key needs an unanswered one.
    const std::function<std::unique_ptr<QMessageBox>()> makers[] = {
        [] { return MakePlainBox("Socket Error # 10061\r\nConnection refused."); },
        [] { return MakeInformationBox("Impossibile procedere !"); },
        [] { return MakeErrorBox("JPEG error #42"); },
    };
    for (const auto& make : makers) {
        for (const auto& [key, modifiers] : {std::pair{Qt::Key_Return, Qt::NoModifier},
                                             std::pair{Qt::Key_Enter, Qt::KeypadModifier},
                                             std::pair{Qt::Key_Space, Qt::NoModifier},
                                             std::pair{Qt::Key_Escape, Qt::NoModifier}}) {
            const auto box = make();
            // Shown with show() and not exec(), which would block here until the box was answered.
            // Showing it also creates the native window that windowHandle() returns.
            box->show();
            QApplication::setActiveWindow(box.get());
            ASSERT_TRUE(QTest::qWaitForWindowActive(box.get()));
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            QTest::keyClick(box->windowHandle(), key, modifiers);
            ASSERT_NE(box->clickedButton(), nullptr) << box->text().toStdString() << " " << key;
            // Escape reports OK too, since a QMessageBox with a single button uses it as its
            // escape button.
            EXPECT_EQ(box->clickedButton()->text(), "OK");
            EXPECT_FALSE(box->isVisible());
        }
    }
}

TEST(KeyboardBoxes, ExitBoxOkOnEnterOrSpaceNoOnEscapeOrItsMnemonic) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* chosen;
    };
    for (const Case& c :
         {Case{Qt::Key_Return, Qt::NoModifier, "OK"}, Case{Qt::Key_Enter, Qt::KeypadModifier, "OK"},
          Case{Qt::Key_Space, Qt::NoModifier, "OK"}, Case{Qt::Key_Escape, Qt::NoModifier, "&No"},
          Case{Qt::Key_N, Qt::AltModifier, "&No"}}) {
        ExitBox exit = MakeExitBox();
        exit.box->show();
        QApplication::setActiveWindow(exit.box.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(exit.box.get()));
        EXPECT_EQ(QApplication::focusWidget(), exit.ok) << "the default button has the focus";
        QTest::keyClick(exit.box->windowHandle(), c.key, c.modifiers);
        // A mnemonic presses its button visibly, so the click comes a moment later.
        ASSERT_TRUE(QTest::qWaitFor([&] { return exit.box->clickedButton() != nullptr; }))
            << c.chosen;
        // The text includes the ampersand that marks the mnemonic, the N pressed with Alt in the
        // last case.
        EXPECT_EQ(exit.box->clickedButton()->text(), c.chosen);
    }
    // Tab to "&No" and Enter there: the focused button answers, as on every desktop.
    ExitBox exit = MakeExitBox();
    exit.box->show();
    QApplication::setActiveWindow(exit.box.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(exit.box.get()));
    // OK stays the default button, so this separates the focused button's answer from the
    // default's.
    exit.no->setFocus();
    QTest::keyClick(exit.box->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(exit.box->clickedButton(), exit.no);
}

} // namespace
} // namespace lumadesk
