// The main window's actions against scripted servers, with fake boxes and window: what each
// outcome shows and what survives it.
#include "tests/support/free_port.h"
#include "tests/support/scripted_server.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/panel/panel_fakes.h"

#include "app/main_window_model.h"
#include "base/failure.h"

#include <gtest/gtest.h>

#include <chrono>

namespace lumadesk {
namespace {

using testing::ClosedPort;
using testing::InPlaceRunner;
using testing::ReadFile;
using testing::RecordingBoxes;
using testing::RecordingWindow;
using testing::ScriptedServer;
using testing::TempFolder;
using Ending = ScriptedServer::Ending;
using namespace std::chrono_literals;
using Actions = std::vector<std::string>;

// Joins a real model and its client to fake runner, boxes and window, which record what the model
// asks of them. The model is declared after the fakes it is built with, so it is also destroyed
// before them.
class MainWindowModelTest : public ::testing::Test {
protected:
    // Sets the port as text, as the settings hold it, so a port that is no number can be tried as
    // well.
    void usePort(int port) { m_model.settings().portText = std::to_string(port); }
    // Fills the list through a real refresh, which counts as two list changes: emptied, then
    // filled. The server ends with this call and the port setting still names it, so a test that
    // connects afterwards must call usePort again.
    void fillList(const ImageList& entries) {
        ScriptedServer server({{.reply = Join(entries) + "\r\n"}});
        usePort(server.port());
        m_model.refreshImageList();
        ASSERT_EQ(m_model.images(), entries);
    }
    // Builds the list line: {"c.jpg", "", "b.jpg"} gives "c.jpg,,b.jpg", and an empty list gives
    // an empty line. The comma depends on the line having text already, so the first entry must
    // not be empty.
    static std::string Join(const ImageList& entries) {
        std::string line;
        for (const auto& entry : entries) {
            line += (line.empty() ? "" : ",") + entry;
        }
        return line;
    }

    TempFolder m_folder;
    InPlaceRunner m_runner;
    RecordingBoxes m_boxes;
    RecordingWindow m_window;
    // Fetched files land in the temporary folder. The timeouts bound how long a test can wait for
    // a server that stays silent.
    MainWindowModel m_model{m_runner, m_boxes, m_window, m_folder.path(),
                            ClientTimeouts{.connect = 5s, .replySilence = 5s}};
    std::vector<std::filesystem::path> m_previewed;
    int m_listChanges = 0;
    // Each shown list: its size, whether the operation was still waiting, boxes shown before.
    struct ShownList {
        std::size_t size;
        bool waiting;
        std::size_t boxesBefore;
        bool operator==(const ShownList&) const = default;
    };
    std::vector<ShownList> m_shown;
    // Where the preview's file was loaded and where it was shown: inside the wait or after.
    std::vector<std::string> m_previewSteps;

    void SetUp() override {
        m_model.setCallbacks({
            .imageListChanged =
                [this] {
                    ++m_listChanges;
                    // The state is noted at the moment of the change, so a test can tell a list
                    // emptied during the wait from one emptied after it, and before or after a
                    // box.
                    m_shown.push_back(
                        {m_model.images().size(), m_runner.inside, m_boxes.plain.size()});
                },
            .logLineAdded = {},
            .loadPreview =
                [this](const std::filesystem::path& file) {
                    // Loading and showing are two steps: this callback does the loading and
                    // returns a function that shows the file. Both note whether the runner was
                    // still inside the operation when they were called.
                    m_previewSteps.push_back(m_runner.inside ? "load waiting" : "load after");
                    return [this, file] {
                        m_previewSteps.push_back(m_runner.inside ? "show waiting" : "show after");
                        m_previewed.push_back(file);
                    };
                },
        });
    }
};

TEST_F(MainWindowModelTest, OptionsToggleAlternatesBetweenClosedAndOpenHeights) {
    EXPECT_EQ(m_model.outerHeight(), 438) << "the designed window before its creation step";
    m_model.formCreate();
    EXPECT_FALSE(m_model.optionsOpen());
    m_model.toggleOptions();
    EXPECT_TRUE(m_model.optionsOpen());
    m_model.toggleOptions();
    // Three heights for three calls: formCreate closes the options at 309, the first toggle opens
    // them at 438 and the second closes them again.
    EXPECT_EQ(m_window.heights, (std::vector<int>{309, 438, 309}));
}

TEST_F(MainWindowModelTest, ScanRepliesBecomeLogLinesInOrderEvenWhenEmpty) {
    // The second reply is a bare line ending, which must give an empty log line and not be
    // skipped.
    ScriptedServer server({{.reply = "Scansione avviata\r\n"}, {.reply = "\r\n"}});
    usePort(server.port());
    m_model.settings().workstationId = "postazione7";
    m_model.requestScan();
    m_model.requestScan();
    EXPECT_EQ(m_model.logLines(), (std::vector<std::string>{"Scansione avviata", ""}));
    EXPECT_EQ(server.command(0), "SCN:postazione7\r\n");
    EXPECT_TRUE(m_boxes.plain.empty());
}

TEST_F(MainWindowModelTest, RefreshShowsTheEntriesWithNothingSelected) {
    fillList({"a.jpg", "b.jpg"});
    m_model.select(1);
    ASSERT_EQ(m_model.selectedEntry(), "b.jpg");
    // The selected b.jpg is in the new list too, at another place, yet the selection is not
    // carried over.
    fillList({"c.jpg", "", "b.jpg"});
    EXPECT_EQ(m_model.selectedEntry(), std::nullopt);
    // Emptied while the request waits for its reply, filled once it is done.
    EXPECT_EQ(m_shown,
              (std::vector<ShownList>{{0, true, 0}, {2, false, 0}, {0, true, 0}, {3, false, 0}}));
}

TEST_F(MainWindowModelTest, FailedRefreshKeepsOldEntriesUntilTheRequestIsSent) {
    fillList({"a.jpg", "b.jpg"});
    m_model.select(0);

    // Nothing listens on this port, so the request is not sent and the list and selection must
    // survive.
    usePort(ClosedPort());
    m_model.refreshImageList();
    EXPECT_EQ(m_model.images(), (ImageList{"a.jpg", "b.jpg"}));
    EXPECT_EQ(m_model.selectedEntry(), "a.jpg");

    // This server accepts the command and closes without a reply. By then the list has been
    // emptied, and the failure does not bring it back.
    ScriptedServer closesEarly({{.reply = ""}});
    usePort(closesEarly.port());
    m_model.refreshImageList();
    EXPECT_TRUE(m_model.images().empty());
    EXPECT_EQ(m_model.selectedEntry(), std::nullopt);
    EXPECT_EQ(m_boxes.plain,
              (std::vector<std::string>{"Socket Error # 10061\r\nConnection refused.",
                                        "Connection Closed Gracefully."}));
    // Two changes come from fillList and one from the refresh that was sent; the refused one adds
    // none.
    EXPECT_EQ(m_listChanges, 3) << "the kept list needs no redraw";
    // The one box already counted is that of the refused connection.
    EXPECT_EQ(m_shown.back(), (ShownList{0, true, 1}))
        << "emptied as the request went out, before the failure's box";
}

TEST_F(MainWindowModelTest, FailuresAreShownInThePlainBoxAndLogNothing) {
    // The text fails to convert to a number, so this scan ends before any connection; the next one
    // has a good number but no listener.
    m_model.settings().portText = "80x";
    m_model.requestScan();
    usePort(ClosedPort());
    m_model.requestScan();
    EXPECT_EQ(m_boxes.plain,
              (std::vector<std::string>{"'80x' is not a valid integer value",
                                        "Socket Error # 10061\r\nConnection refused."}));
    EXPECT_TRUE(m_model.logLines().empty());
    EXPECT_TRUE(m_boxes.information.empty());
}

TEST_F(MainWindowModelTest, FetchWithoutSelectionAsksForOneAndConnectsNowhere) {
    ScriptedServer server({});
    usePort(server.port());
    m_model.fetchSelectedImage();
    // A reply of only a line ending must give a list without entries, not one with a single empty
    // name.
    fillList({});
    // The port now names a server that has ended, so an attempt to connect would show up as a
    // plain box.
    m_model.fetchSelectedImage();
    EXPECT_EQ(m_boxes.information,
              (std::vector<std::string>(
                  2, "Impossibile procedere se non selezioni una immagine da prelevare !")));
    EXPECT_TRUE(m_boxes.plain.empty());
    EXPECT_EQ(server.acceptedConnections(), 0);
    EXPECT_EQ(m_runner.runs, 1) << "only the list refresh ran";
}

TEST_F(MainWindowModelTest, FetchedFileGoesToThePreviewAndStaysWhenThePreviewRefusesIt) {
    fillList({"scans/pagina 1.jpg"});
    m_model.select(0);
    // One reply for each of the two fetches. They differ so that the file's content tells which
    // fetch wrote it last.
    ScriptedServer server({{.reply = "JPEGBYTES"}, {.reply = "OTHER"}});
    usePort(server.port());
    m_model.fetchSelectedImage();
    // The folder part of the entry goes out in the command but is left off the local name.
    const auto stored = m_folder.path() / "pagina 1.jpg";
    EXPECT_EQ(server.command(0), "PIC:scans/pagina 1.jpg\r\n");
    EXPECT_EQ(m_previewed, (std::vector<std::filesystem::path>{stored}));
    EXPECT_EQ(ReadFile(stored), "JPEGBYTES");
    // The file is loaded (and decoded) inside the operation's wait, shown once it is over.
    EXPECT_EQ(m_previewSteps, (std::vector<std::string>{"load waiting", "show after"}));

    // Replaces the whole set of callbacks, so m_previewed and m_previewSteps record nothing from
    // here on.
    m_model.setCallbacks({.imageListChanged = {},
                          .logLineAdded = {},
                          .loadPreview = [](const std::filesystem::path&) -> std::function<void()> {
                              throw Failure("JPEG error #53");
                          }});
    m_model.fetchSelectedImage();
    EXPECT_EQ(m_boxes.plain, (std::vector<std::string>{"JPEG error #53"}));
    // The file was stored before the preview threw, and it replaces the one from the first fetch.
    EXPECT_EQ(ReadFile(stored), "OTHER");
    EXPECT_EQ(m_model.images(), (ImageList{"scans/pagina 1.jpg"})) << "a fetch keeps the list";
    EXPECT_EQ(m_model.selectedEntry(), "scans/pagina 1.jpg");
}

TEST_F(MainWindowModelTest, WindowsCodePageIsShownAsTextAndListedBytesGoBackUnchanged) {
    // Windows-1252 on the wire, with one of the bytes it leaves undefined in the server's
    // folder part (a file name holding it is refused, being a C1 control).
    const std::string entry = "scansioni\x9d\\caff\xe8 \x80.jpg";
    fillList({entry, "b.jpg"});
    // Byte \xe8 becomes è and \x80 becomes €, while the undefined \x9d becomes the control
    // character U+009D.
    EXPECT_EQ(m_model.imageTexts(),
              (std::vector<std::string>{"scansioni\u009d\\caffè €.jpg", "b.jpg"}));
    m_model.select(0);
    EXPECT_EQ(m_model.selectedEntryText(), "scansioni\u009d\\caffè €.jpg");

    // The literal is split after \xab because the c of citt is a hexadecimal digit and would be
    // read as part of the escape.
    ScriptedServer server({{.reply = "GIF89a"},
                           {.reply = "Scansione per \xab"
                                     "citt\xe0\xbb\r\n"}});
    usePort(server.port());
    m_model.fetchSelectedImage();
    // The command carries the bytes as listed, not the shown text, so the server gets back exactly
    // the name it sent.
    EXPECT_EQ(server.command(0), "PIC:" + entry + "\r\n");
    // The backslash separates folders as well, so only the part after it names the local file, now
    // in UTF-8.
    EXPECT_EQ(m_previewed, (std::vector<std::filesystem::path>{m_folder.path() / "caffè €.jpg"}));

    // Windows-1252 has à but not ā, so the first goes out as \xe0 and the second as a question
    // mark.
    m_model.settings().workstationId = "città ā";
    m_model.requestScan();
    EXPECT_EQ(server.command(1), "SCN:citt\xe0 ?\r\n");
    EXPECT_EQ(m_model.logLines(), (std::vector<std::string>{"Scansione per «città»"}));
}

TEST_F(MainWindowModelTest, EntryWithoutLocalNameIsRefusedBeforeConnecting) {
    fillList({"a.jpg", "", "b.jpg"});
    // The middle entry is empty and can be selected, but it gives no name to store a file under.
    m_model.select(1);
    ScriptedServer server({});
    usePort(server.port());
    m_model.fetchSelectedImage();
    ASSERT_EQ(m_boxes.plain.size(), 1u);
    EXPECT_TRUE(m_previewed.empty());
    EXPECT_EQ(server.acceptedConnections(), 0);
}

TEST_F(MainWindowModelTest, ConnectionLeftOpenByAFailureIsClosedByTheNextOperation) {
    fillList({"a.jpg"});
    m_model.select(0);
    // The first connection is held open without a reply, and the second serves the scan that
    // follows.
    ScriptedServer server({{.reply = "", .ending = Ending::Silence}, {.reply = "ok\r\n"}});
    usePort(server.port());
    // The local file cannot be created: the command has gone out, the connection stays.
    std::filesystem::create_directories(m_folder.path() / "a.jpg.part" / "in the way");
    // A folder that is not empty holds the name of the part file, so it can neither be opened for
    // writing nor removed like an empty one.
    m_model.fetchSelectedImage();
    ASSERT_EQ(m_boxes.plain.size(), 1u);
    EXPECT_TRUE(m_model.client().IsConnected());

    m_model.requestScan();
    // The scan must close the old connection before it goes on with its own, and the server sees
    // that close.
    EXPECT_TRUE(server.clientClosed(0));
    EXPECT_EQ(m_model.logLines(), (std::vector<std::string>{"ok"}));
    EXPECT_FALSE(m_model.client().IsConnected());
}

TEST_F(MainWindowModelTest, EndingTheWindowClosesAConnectionAFailureLeftOpen) {
    // Declared outside the block so that it outlives the model and can still tell that the
    // connection was closed.
    ScriptedServer server({{.reply = "", .ending = Ending::Silence}});
    {
        // A model of its own, so that the end of the block destroys it; its folder is not created,
        // which makes the fetch fail.
        MainWindowModel model{m_runner, m_boxes, m_window, m_folder.path() / "missing",
                              ClientTimeouts{.connect = 5s, .replySilence = 5s}};
        // Serves only the list, so that the connection left open later belongs to the other
        // server.
        ScriptedServer lister({{.reply = "a.jpg\r\n"}});
        model.settings().portText = std::to_string(lister.port());
        model.refreshImageList();
        model.select(0);
        model.settings().portText = std::to_string(server.port());
        model.fetchSelectedImage(); // the program folder is gone: fails after sending
        ASSERT_TRUE(model.client().IsConnected());
    }
    EXPECT_TRUE(server.clientClosed(0));
}

TEST_F(MainWindowModelTest, NoSecondOperationStartsWhileOneRuns) {
    // The second reply is there to catch a mistake: a nested scan that did start would be answered
    // and add a log line.
    ScriptedServer server({{.reply = "first\r\n"}, {.reply = "second\r\n"}});
    usePort(server.port());
    // Calls all three operations from inside the running one, as clicks during the wait would.
    // They must return without a run, a connection or a box.
    m_runner.duringRun = [this] {
        m_model.requestScan();
        m_model.refreshImageList();
        m_model.fetchSelectedImage();
    };
    m_model.requestScan();
    EXPECT_EQ(m_runner.runs, 1);
    EXPECT_EQ(m_model.logLines(), (std::vector<std::string>{"first"}));
    // The nested fetch has no selection, yet it must not even ask for one while another operation
    // runs.
    EXPECT_TRUE(m_boxes.information.empty());
    EXPECT_EQ(server.acceptedConnections(), 1);
}

TEST_F(MainWindowModelTest, HideToTrayAndRestoreOnce) {
    m_model.hideToTray();
    EXPECT_TRUE(m_model.hiddenInTray());
    m_model.restoreFromTray();
    m_model.restoreFromTray(); // the second click of a double click finds no icon
    EXPECT_FALSE(m_model.hiddenInTray());
    // The order counts: the window is hidden before the icon appears, and restored before the icon
    // goes. The second restore adds nothing.
    EXPECT_EQ(m_window.actions, (Actions{"hide", "tray on", "restore", "tray off"}));
}

TEST_F(MainWindowModelTest, WithoutNotificationAreaHidingMinimisesToTheTaskbar) {
    // Without a tray the model does not count as hidden, so the restore below finds nothing to
    // undo and records no action.
    m_window.tray = false;
    m_model.hideToTray();
    m_model.restoreFromTray();
    EXPECT_FALSE(m_model.hiddenInTray());
    EXPECT_EQ(m_window.actions, (Actions{"minimise"}));
}

TEST_F(MainWindowModelTest, ExitEndsOnlyOnOk) {
    // The fake box answers no until exitAnswer is set, so this first call asks its question and
    // leaves the window alone.
    m_model.exitWithConfirmation();
    EXPECT_TRUE(m_window.actions.empty());
    m_boxes.exitAnswer = true;
    m_model.exitWithConfirmation();
    EXPECT_EQ(m_boxes.exitQuestions, 2);
    EXPECT_EQ(m_window.actions, (Actions{"terminate"}));
}

} // namespace
} // namespace lumadesk
