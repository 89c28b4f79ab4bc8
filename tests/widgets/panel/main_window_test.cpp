// The main window as the operator meets it: controls by name, their places and texts, the
// focus order, and the buttons driving the model through fake boxes and scripted servers.
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/panel/panel_fakes.h"

#include "app/error_box.h"
#include "app/fClient.h"
#include "app/image_view.h"
#include "app/imgzoomclient.h"
#include "picture/jpeg_picture.h"

#include <QAbstractButton>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace lumadesk {
namespace {

using testing::InPlaceRunner;
using testing::RecordingBoxes;
using testing::ScriptedServer;
using testing::TempFolder;

// Each test drives its own window through its controls, while fake boxes record what would be
// shown and a scripted server plays the remote side. The window is not shown by the fixture; tests
// that depend on painting, exposure or focus call show() themselves. usePort() has to come before
// the first click that makes a request, since the field starts at 8090.
class MainWindowTest : public ::testing::Test {
protected:
    // Looks up by type and object name together. A miss records a failure and returns null without
    // stopping the test.
    template <typename T = QWidget> T* control(const char* name) {
        auto* found = m_window.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // QTest hands the mouse event straight to the widget, so this works in the tests that leave
    // the window unshown.
    void click(const char* name) { QTest::mouseClick(control<QPushButton>(name), Qt::LeftButton); }
    void usePort(int port) { control<QLineEdit>("edtServerPort")->setText(QString::number(port)); }

    TempFolder m_folder;
    InPlaceRunner m_runner;
    RecordingBoxes m_boxes;
    // The window holds pointers to the fakes above, so it is declared after them and destroyed
    // before them.
    TfrmClient m_window{nullptr,
                        {.boxes = &m_boxes,
                         .runner = &m_runner,
                         .programFolder = m_folder.path(),
                         .trayAvailable = std::nullopt}};
};

TEST_F(MainWindowTest, ControlsSitAtTheirDesignedPlacesWithTheirTexts) {
    struct Expected {
        const char* name;
        QRect place;
        QString text;
    };
    // Each rectangle is x, y, width and height relative to the control's own parent, so for a
    // control inside a group box it is not a position in the window.
    const Expected expected[] = {
        {"lstAvailableImages", {8, 24, 305, 205}, {}},
        {"Bevel1", {322, 24, 265, 181}, {}},
        {"imgMain", {325, 29, 258, 170}, {}},
        {"Image1", {325, 205, 100, 27}, {}},
        {"BitBtn6", {8, 235, 58, 42}, {}},
        {"BitBtn2", {72, 235, 50, 41}, {}},
        {"BitBtn1", {144, 235, 90, 42}, {}},
        {"BitBtn3", {264, 235, 49, 41}, {}},
        {"BitBtn4", {451, 235, 58, 42}, {}},
        {"BitBtn7", {529, 235, 58, 42}, "&"},
        {"GroupBox2", {8, 301, 193, 105}, "Connessione  ORVEX Lumahost"},
        {"edtServerHost", {83, 20, 91, 21}, "127.0.0.1"},
        {"edtServerPort", {84, 47, 37, 21}, "8090"},
        {"Edit1", {87, 74, 91, 21}, "idpostaz_"},
        {"GroupBox1", {312, 298, 273, 105}, "Log"},
        {"Memo1", {3, 16, 262, 86}, ""},
    };
    for (const Expected& e : expected) {
        QWidget* widget = control(e.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->geometry(), e.place) << e.name;
        // The size is set in pixels and not points, so the fixed layout does not depend on the
        // screen's resolution setting.
        EXPECT_EQ(widget->font().pixelSize(), 11) << e.name;
        // Texts are compared for buttons, group boxes and line edits. The empty text in a button's
        // row is a real expectation, that it has no caption, while for the list, the log, the
        // bevel and the images that column is not read.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            EXPECT_EQ(button->text(), e.text) << e.name;
        } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
            EXPECT_EQ(box->title(), e.text) << e.name;
        } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            EXPECT_EQ(edit->text(), e.text) << e.name;
        }
    }
    EXPECT_EQ(control<QPlainTextEdit>("Memo1")->toPlainText(), "");
    EXPECT_EQ(control<QListWidget>("lstAvailableImages")->count(), 0);

    // Labels keep their designed corner and grow only when the substitute font is wider.
    struct Label {
        const char* name;
        QRect place;
        QString text;
    };
    for (const Label& l :
         {Label{"Label1", {8, 8, 158, 13}, "Lista immagini acquisite sul server"},
          Label{"Label3", {322, 5, 94, 13}, "Anteprima immagine"},
          Label{"Label2", {46, 20, 31, 13}, "Server"}, Label{"Label4", {52, 47, 25, 13}, "Porta"},
          Label{"Label5", {12, 74, 66, 13}, "ID Postazione"}}) {
        auto* label = control<QLabel>(l.name);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), l.text);
        EXPECT_EQ(label->pos(), l.place.topLeft()) << l.name;
        EXPECT_EQ(label->height(), l.place.height()) << l.name;
        // Label3, for instance, may be wider than 94 pixels, but must still start at (322, 5) and
        // be 13 high.
        EXPECT_GE(label->width(), l.place.width()) << l.name;
    }
}

TEST_F(MainWindowTest, PictureButtonsShowTheirArtworkAndStaySharpAtDoubleScale) {
    for (const char* name : {"BitBtn6", "BitBtn2", "BitBtn1", "BitBtn3", "BitBtn4", "BitBtn7"}) {
        const auto* button = control<QPushButton>(name);
        const QSize size = button->iconSize();
        const QPixmap plain = button->icon().pixmap(size, 1.0);
        // A QIcon does not enlarge a pixmap beyond its sources, so a result of twice the size in
        // device pixels shows that a larger source exists.
        const QPixmap doubled = button->icon().pixmap(size, 2.0);
        EXPECT_EQ(plain.size(), size) << name;
        EXPECT_EQ(doubled.size(), size * 2) << name; // drawn from its @2x file, not stretched
        // A blank pixmap counts as all grey, so this also catches artwork that failed to load.
        EXPECT_FALSE(plain.toImage().allGray()) << name;
    }
    EXPECT_EQ(m_window.windowIcon().availableSizes().size(), 5);
}

TEST_F(MainWindowTest, OnlyTheButtonsAndThePreviewHaveTooltips) {
    const std::map<QString, QString> tooltips = {
        {"BitBtn6", "Apre/Chiude opzioni Lumadesk"},
        {"BitBtn2", "Aggiorna lista immagini dal server"},
        {"BitBtn1", "Richiede una nuova scansione di un documento"},
        {"BitBtn3", "Preleva dal server immagine selezionata"},
        {"BitBtn4", "Iconizza sulla barra"},
        {"BitBtn7", "Chiude Lumadesk"},
        {"imgMain", "Doppio click per lo zoom del doclumento"},
    };
    // This walks every descendant, including the unnamed ones Qt creates inside composite
    // controls. A name not in the map must have an empty tooltip, so a tooltip added anywhere else
    // fails here.
    for (QWidget* widget : m_window.findChildren<QWidget*>()) {
        const auto expected = tooltips.find(widget->objectName());
        EXPECT_EQ(widget->toolTip(), expected == tooltips.end() ? QString() : expected->second)
            << widget->objectName().toStdString();
    }
    for (const char* name : {"BitBtn1", "BitBtn2", "BitBtn3", "BitBtn4", "BitBtn6", "BitBtn7"}) {
        auto* button = control<QPushButton>(name);
        // A default button would answer Enter pressed in another control.
        EXPECT_FALSE(button->isDefault() || button->autoDefault()) << name;
        EXPECT_FALSE(button->icon().isNull()) << name;
    }
}

TEST_F(MainWindowTest, FocusMovesInTheDesignedOrder) {
    m_window.show();
    QApplication::setActiveWindow(&m_window);
    // The first name is repeated at the end to check that the path closes: eleven Tabs pass eleven
    // controls and return to the list. Memo1 is on the path, so Tab in the log has to move the
    // focus on and not type a tab character.
    const std::vector<QString> order = {"lstAvailableImages",
                                        "BitBtn6",
                                        "BitBtn7",
                                        "BitBtn1",
                                        "BitBtn2",
                                        "BitBtn3",
                                        "Memo1",
                                        "edtServerHost",
                                        "edtServerPort",
                                        "Edit1",
                                        "BitBtn4",
                                        "lstAvailableImages"};
    control("lstAvailableImages")->setFocus();
    for (std::size_t i = 1; i < order.size(); ++i) {
        // Checked before each Tab, so a failure names the first step that went wrong; the last
        // stop is checked after the loop.
        ASSERT_EQ(QApplication::focusWidget()->objectName(), order[i - 1]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(QApplication::focusWidget()->objectName(), order.back());
}

TEST_F(MainWindowTest, FrameHasATitleBarAndNoWindowButtonsAndKeepsItsCaption) {
    const Qt::WindowFlags flags = m_window.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    // The mask covers four hints at once, and the test fails if even one of them is set.
    EXPECT_FALSE(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint));
    m_window.setWindowTitle("ORVEX Lumadesk - 1.0.0.32");
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    // Read from the native window and not the widget, to see that the caption reaches the window
    // system.
    EXPECT_EQ(m_window.windowHandle()->title(), "ORVEX Lumadesk - 1.0.0.32");
    // Equal minimum and maximum sizes leave the user nothing to resize.
    EXPECT_EQ(m_window.minimumSize(), m_window.maximumSize()) << "fixed size";
}

TEST_F(MainWindowTest, OptionsButtonOpensAndClosesTheOptionsArea) {
    // The expected sizes below hold after this call, which the fixture does not make.
    m_window.FormCreate();
    EXPECT_EQ(m_window.width(), 594);
    const int closed = m_window.height();
    // The closed height has to fall between two rows of controls: the lower buttons end at 235 +
    // 42 = 277, and the first options box, GroupBox1, starts at 298.
    EXPECT_GT(closed, 277);
    EXPECT_LT(closed, 298);
    click("BitBtn6");
    // GroupBox2 ends at 301 + 105 = 406, so 411 shows both options boxes in full with five pixels
    // to spare.
    EXPECT_GE(m_window.height(), 411);
    EXPECT_TRUE(m_window.model().optionsOpen());
    click("BitBtn6");
    EXPECT_EQ(m_window.height(), closed);
}

TEST_F(MainWindowTest, ScanRepliesAreAddedToTheLogAsLines) {
    ScriptedServer server(
        {{.reply = "Scansione avviata\r\n"}, {.reply = "\r\n"}, {.reply = "ok\r\n"}});
    usePort(server.port());
    control<QLineEdit>("Edit1")->setText("banco3");
    click("BitBtn1");
    click("BitBtn1");
    // The second reply is a bare line end and still adds a line. The first gives the text and one
    // line break, the second gives another, and each CR LF shows up as a single line break.
    EXPECT_EQ(control<QPlainTextEdit>("Memo1")->toPlainText(), "Scansione avviata\n\n");
    // The station name is taken from Edit1 at the time of the click.
    EXPECT_EQ(server.command(0), "SCN:banco3\r\n");
    // A line the operator typed without ending it is not joined to the next reply.
    control<QPlainTextEdit>("Memo1")->moveCursor(QTextCursor::End);
    QTest::keyClicks(control("Memo1"), "nota");
    click("BitBtn1");
    // The log ended in an unfinished "nota", so a break goes in before "ok"; after the earlier
    // replies, which ended their lines, no extra one was added.
    EXPECT_EQ(control<QPlainTextEdit>("Memo1")->toPlainText(), "Scansione avviata\n\nnota\nok\n");
}

// The log has no scroll bars, so it follows its newest line: each scan reply is in view the
// moment it is added, however many came before.
TEST_F(MainWindowTest, TheNewestScanReplyIsAlwaysInView) {
    // Enough to overflow the log: twelve lines of an 11-pixel font need about 132 pixels, and
    // Memo1 is 86 high.
    constexpr int kReplies = 12;
    std::vector<ScriptedServer::Script> scripts;
    for (int i = 1; i <= kReplies; ++i) {
        scripts.push_back({.reply = "Scansione " + std::to_string(i) + " avviata\r\n"});
    }
    ScriptedServer server(scripts);
    usePort(server.port());
    m_window.FormCreate();
    // The log sits in the options area, which is below the window's edge until this click opens
    // it.
    click("BitBtn6");
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    auto* log = control<QPlainTextEdit>("Memo1");
    for (int i = 1; i <= kReplies; ++i) {
        click("BitBtn1");
        // Every reply is one line and so one text block, which puts reply i in block i - 1.
        const QTextBlock reply = log->document()->findBlockByNumber(i - 1);
        ASSERT_EQ(reply.text().toStdString(), "Scansione " + std::to_string(i) + " avviata");
        // cursorRect() answers in viewport coordinates, so it can be compared with the viewport's
        // rectangle directly. A line scrolled out would have a y outside it.
        const QRect line = log->cursorRect(QTextCursor(reply));
        EXPECT_TRUE(log->viewport()->rect().contains(line))
            << "reply " << i << " at " << line.y() << " in a view " << log->viewport()->height()
            << " high";
    }
}

TEST_F(MainWindowTest, RefreshFillsTheListAndDoubleClickFetchesTheSelection) {
    ScriptedServer server({{.reply = "a.gif,b.gif\r\n"}, {.reply = "not a gif"}});
    usePort(server.port());
    // A refresh splits the reply at the commas, drops the line end and leaves nothing selected.
    click("BitBtn2");
    auto* list = control<QListWidget>("lstAvailableImages");
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(1)->text(), "b.gif");
    EXPECT_TRUE(list->selectedItems().isEmpty());

    // Double-clicking the empty space under the entries, with nothing selected.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(100, 190));
    EXPECT_EQ(m_boxes.information,
              std::vector<std::string>{
                  "Impossibile procedere se non selezioni una immagine da prelevare !"});
    // The one connection is the refresh; with nothing selected the request is refused before the
    // server is contacted.
    EXPECT_EQ(server.acceptedConnections(), 1);

    // Item rectangles are in viewport coordinates, and the viewport is the widget that receives
    // the list's mouse events.
    const QPoint entry = list->visualItemRect(list->item(1)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry);
    // Only the left button's double click fetches.
    for (const auto button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseDClick(list->viewport(), button, {}, entry);
    }
    EXPECT_EQ(server.acceptedConnections(), 1);
    EXPECT_EQ(m_boxes.information.size(), 1u);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, entry);
    // Command 0 was the refresh, so the fetch is number 1.
    EXPECT_EQ(server.command(1), "PIC:b.gif\r\n");
    // The file is written before the preview tries to read it, so it stays on disk although it
    // cannot be shown.
    EXPECT_EQ(testing::ReadFile(m_folder.path() / "b.gif"), "not a gif");
    // The preview refused the file: its message in the plain box, the list as it was.
    EXPECT_EQ(m_boxes.plain.size(), 1u);
    EXPECT_EQ(list->currentRow(), 1);
}

// Clicks on the blank space under the entries keep the selection, as in a Windows list box,
// so a double click there fetches the selected entry.
TEST_F(MainWindowTest, ClicksBelowTheEntriesKeepTheSelectionAndADoubleClickFetchesIt) {
    ScriptedServer server({{.reply = "a.gif,b.gif\r\n"}, {.reply = "not a gif"}});
    usePort(server.port());
    click("BitBtn2");
    auto* list = control<QListWidget>("lstAvailableImages");
    ASSERT_EQ(list->count(), 2);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(1)).center());
    // The list is 205 pixels high and holds two short rows, so y = 190 is well below the last
    // entry.
    const QPoint blank(100, 190);
    for (const auto button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        // A list view would normally clear its selection on a press in empty space, which is why
        // each button is tried.
        QTest::mouseClick(list->viewport(), button, {}, blank);
    }
    for (const auto button : {Qt::RightButton, Qt::MiddleButton}) {
        QTest::mouseDClick(list->viewport(), button, {}, blank);
    }
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(m_window.model().selectedEntry(), "b.gif");
    EXPECT_EQ(server.acceptedConnections(), 1) << "only the left double click fetches";

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, blank);
    EXPECT_EQ(server.command(1), "PIC:b.gif\r\n");
    // An information box here would mean the selection had been lost before the double click was
    // handled.
    EXPECT_TRUE(m_boxes.information.empty());
    EXPECT_EQ(m_window.model().selectedEntry(), "b.gif");
}

TEST_F(MainWindowTest, RefreshEmptiesTheListAsTheRequestGoesOut) {
    ScriptedServer server({{.reply = "a.gif,b.gif\r\n"}, {.reply = ""}});
    usePort(server.port());
    click("BitBtn2");
    auto* list = control<QListWidget>("lstAvailableImages");
    ASSERT_EQ(list->count(), 2);
    // The second refresh fails after its request: empty while waiting and behind the box.
    int shownWhileWaiting = -1;
    // The hook runs inside the click, before the click returns, so it sees the list as it is
    // during the request. The starting value of -1 cannot be a count, so a hook that was not
    // called fails the check below.
    m_runner.afterWork = [&] { shownWhileWaiting = list->count(); };
    click("BitBtn2");
    EXPECT_EQ(shownWhileWaiting, 0);
    // The empty reply makes the server close without sending data, which is reported with this
    // message. The list is not restored afterwards.
    EXPECT_EQ(m_boxes.plain, std::vector<std::string>{"Connection Closed Gracefully."});
    EXPECT_EQ(list->count(), 0);
}

// A fetched JPEG is read and decoded inside the operation's wait, not in a painting; a
// decoding failure still reaches the error box once, at the preview's first painting, and the
// zoom window shows the same decoded bitmap without decoding again.
TEST_F(MainWindowTest, FetchedJpegDecodesDuringTheWaitAndFailsOnceWhenFirstPainted) {
    // The path is built by joining string literals, so the macro has to expand to a quoted string.
    // The test needs a JPEG whose header reads well but whose decoding fails later.
    QFile file(QStringLiteral(LUMADESK_TEST_DATA "/images/generated/late_error.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    ScriptedServer server({{.reply = "late.jpg\r\n"}, {.reply = file.readAll().toStdString()}});
    usePort(server.port());
    click("BitBtn2");
    auto* list = control<QListWidget>("lstAvailableImages");
    // Making the row current also selects it, which is what BitBtn3 fetches.
    list->setCurrentRow(0);
    std::vector<std::string> errors;
    // The handler is set for the whole program and writes to a local vector, so it has to be
    // cleared before this test ends.
    SetErrorBoxHandler([&errors](const std::string& message) { errors.push_back(message); });
    TForm_zoom zoom;
    m_window.setZoomWindow(&zoom);

    // The counter keeps running across tests, so the differences from this value are what is
    // compared.
    const long before = JpegDecodeCount();
    long decodedInWait = -1;
    // Reading the counter in the hook tells a decode during the wait from one that happens later,
    // when the picture is painted.
    m_runner.afterWork = [&] { decodedInWait = JpegDecodeCount() - before; };
    click("BitBtn3");
    EXPECT_EQ(decodedInWait, 1);
    EXPECT_TRUE(m_boxes.plain.empty()) << "the header reads well: no box for the fetch";
    EXPECT_TRUE(errors.empty()) << "nothing painted yet";

    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    // Painting comes through the event loop after the window is exposed, so the error is waited
    // for and not expected at once.
    QTRY_COMPARE(errors.size(), 1u);
    // rfind with position 0 tests for a prefix; the number after it is left open.
    EXPECT_EQ(errors.front().rfind("JPEG error #", 0), 0u) << errors.front();
    auto* preview = control<ImageView>("imgMain");
    QTest::mouseDClick(preview, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&zoom));
    EXPECT_EQ(zoom.windowTitle(), "Lumadesk - Anteprima late.jpg");
    // Both views hold the same graphic, so the zoom window has nothing left to decode.
    EXPECT_EQ(zoom.page()->picture().graphic(), preview->picture().graphic());
    // repaint() paints at once, and processEvents() then delivers whatever was queued. A second
    // error or decode would have to show up in the two counts that follow.
    preview->repaint();
    zoom.page()->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(JpegDecodeCount() - before, 1);
    // Both hooks refer to locals of this test: the handler to errors, the main window to zoom.
    // They are released before those locals are destroyed.
    SetErrorBoxHandler({});
    m_window.setZoomWindow(nullptr);
}

TEST_F(MainWindowTest, ExitAsksAndEndsOnlyOnOk) {
    // The answer has not been set to yes yet, so the question is counted and the program goes on.
    click("BitBtn7");
    EXPECT_EQ(m_boxes.exitQuestions, 1);
    m_boxes.exitAnswer = true;
    // The terminate request is queued: the program's loop it reaches ends with status 0.
    QTimer::singleShot(0, &m_window, [this] { click("BitBtn7"); });
    // If the loop does not end by itself, this stops it after ten seconds with status 7, so a hang
    // becomes a failed comparison with 0.
    QTimer::singleShot(10000, &m_window, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(MainWindowTest, CloseFromTheWindowSystemEndsWithoutAsking) {
    m_window.show();
    // Posted with a zero delay so that the close happens once exec() is running and can end it.
    QTimer::singleShot(0, &m_window, [this] { m_window.close(); });
    QTimer::singleShot(10000, &m_window, [] { QCoreApplication::exit(7); });
    EXPECT_EQ(QApplication::exec(), 0);
    // The question belongs to the exit button; closing by the window system goes past it.
    EXPECT_EQ(m_boxes.exitQuestions, 0);
}

// Reuses the fixture's fakes and folder, but each test builds a second window that states whether
// a notification area exists, so the result does not depend on the desktop running the test.
class TrayTest : public MainWindowTest {};

TEST_F(TrayTest, HiddenWindowComesBackWhereItWasOnAnyButtonAndTheIconGoes) {
    TfrmClient window{nullptr,
                      {.boxes = &m_boxes,
                       .runner = &m_runner,
                       .programFolder = m_folder.path(),
                       .trayAvailable = true}};
    window.FormCreate();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents(); // first placement, once the frame is known
    // Moving the window and opening its options gives it a place and height unlike those it
    // started with, so a window put back to its defaults would be noticed.
    window.move(120, 90);
    window.findChild<QPushButton*>("BitBtn6")->click();
    // Read back and not assumed to be (120, 90), since a window manager may adjust the move.
    const QPoint place = window.pos();
    const int height = window.height();
    ASSERT_EQ(window.trayIcon()->objectName(), "JvTrayIcon1");
    EXPECT_EQ(window.trayIcon()->toolTip(), "ORVEX Lumadesk");
    EXPECT_FALSE(window.trayIcon()->isVisible()) << "inactive at start";

    for (const auto button :
         {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick}) {
        window.findChild<QPushButton*>("BitBtn4")->click();
        EXPECT_FALSE(window.isVisible());
        EXPECT_TRUE(window.trayIcon()->isVisible());
        // The test emits the icon's signal itself, standing in for a click in the notification
        // area.
        emit window.trayIcon()->activated(button);
        EXPECT_TRUE(window.isVisible());
        // The window is back at once, but the icon may go a little later, so its disappearance is
        // waited for.
        QTRY_VERIFY(!window.trayIcon()->isVisible());
        EXPECT_EQ(window.pos(), place);
        EXPECT_EQ(window.height(), height);
    }
    // The second click of a double click finds the window shown and changes nothing.
    emit window.trayIcon()->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window.isVisible());
}

TEST_F(TrayTest, WithoutNotificationAreaTheWindowIsMinimised) {
    TfrmClient window{nullptr,
                      {.boxes = &m_boxes,
                       .runner = &m_runner,
                       .programFolder = m_folder.path(),
                       .trayAvailable = false}};
    window.show();
    window.findChild<QPushButton*>("BitBtn4")->click();
    // Minimised and not hidden: with no icon to click, a hidden window could not be brought back.
    EXPECT_TRUE(window.isMinimized());
    EXPECT_FALSE(window.trayIcon()->isVisible());
}

} // namespace
} // namespace lumadesk
