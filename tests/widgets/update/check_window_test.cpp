// The hidden update window running its whole check against an in-process update server.
#include "update/windows/CheckUpdate_interno.h"

#include "fake_clock.h"
#include "tests/support/free_port.h"
#include "tests/support/page_server.h"
#include "update/core/file_version.h"
#include "update/popup/notice_popup.h"
#include "update/popup/notice_window.h"
#include "update/windows/frm_FileVersion.h"

#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace lumadesk {
namespace {

using namespace std::chrono_literals;

// Runs the update window's creation step against a page server in the same process and looks at
// the notice that results. The fixture joins a version window, the check window and its popup, and
// replaces the popup's timers and link opening with a fake clock and a list. Check sends the
// request to the given port and returns the notice text, or nothing if no notice opened. Tests
// then inspect the request the server received, or move the clock forward to examine, click or
// destroy the notice.
const QString kNoUpdate = QString::fromUtf8("Controllo aggiornamenti, al momento non ci sono "
                                            "novità.\r\nMaggiori info sul sito");
const QString kUpdate = "Disponibile una nuova versione\r\nClicca qui per visitare il sito web";

constexpr const char* kUpdatePagePath = "/downloads/orvex/updates/vudovozirarar.html";

// Only the version varies; the product tag stays, as a page without it is a case of its own below.
std::string UpdatePage(const std::string& version) {
    return testing::HttpReplyWithLength(
        "<html><head>\r\n<META NAME=\"mxProduct\" CONTENT=\"Lumadesk\">\r\n"
        "<META NAME=\"mxVersion\" CONTENT=\"" +
        version + "\">\r\n</head><body></body></html>\r\n");
}

class CheckWindowTest : public ::testing::Test {
protected:
    CheckWindowTest() {
        // No companion executable beside the program: the version in use is 0.0.0.0.
        versionWindow.Model().SetSources({&FileVersionText, [] { return std::filesystem::path(); },
                                          [this] { return folder.path().toStdString(); }});
        // The window takes the version window by reference, so the sources are set first and that
        // window has to outlive this one.
        check = std::make_unique<Tform_checkupdate_interno>(versionWindow);
        NoticePopup* popup = check->traypopup();
        // Timers and link opener are replaced before FormCreate can open a notice, so the slide
        // follows the fake clock and clicked links land in `opened` instead of a browser.
        popup->SetTimerFactory(clock.Factory());
        popup->SetUrlOpener([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }

    // Runs the creation step against `port` and reports the text of the one notice it opened.
    std::optional<QString> Check(std::uint16_t port) {
        // The port has to be set before FormCreate, which runs the whole check before it returns;
        // that is why the open windows can be read straight afterwards, without waiting.
        check->mxWebUpdate().SetTestPortOverride(port);
        check->FormCreate();
        const auto windows = check->traypopup()->OpenWindows();
        if (windows.empty())
            return std::nullopt;
        EXPECT_EQ(windows.size(), 1u);
        return check->traypopup()->Settings().text;
    }

    QTemporaryDir folder;
    QWidget mainWindow;
    TForm_FileVersion versionWindow{&mainWindow};
    test::FakeClock clock;
    std::vector<QUrl> opened;
    // Declared last and so destroyed first, while the clock, the URL list and the version window
    // it works with still exist.
    std::unique_ptr<Tform_checkupdate_interno> check;
};

// The name also becomes the suffix of the generated test, so it must be unique and limited to
// letters, digits and underscores. An empty notice means that no window may open.
struct PageCase {
    const char* name;
    std::string response;
    std::optional<QString> notice;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name rather than the
// raw bytes of the struct.
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckWindowPages : public CheckWindowTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(CheckWindowPages, NoticeTellsTheOutcome) {
    testing::PageServer server;
    server.setReply(kUpdatePagePath, {.bytes = GetParam().response});
    EXPECT_EQ(Check(server.port()), GetParam().notice);
    EXPECT_EQ(check->mxWebUpdate().ProductInfo.Version, "0.0.0.0");
}

INSTANTIATE_TEST_SUITE_P(
    Pages, CheckWindowPages,
    ::testing::Values(
        PageCase{"newer", UpdatePage("1.0.0.0"), kUpdate},
        PageCase{"same", UpdatePage("0.0.0.0"), kNoUpdate},
        PageCase{"without_product",
                 testing::HttpReplyWithLength("<META NAME=\"mxVersion\" CONTENT=\"9.0.0.0\">\r\n"),
                 std::nullopt},
        PageCase{"error_page", "HTTP/1.0 404 Not Found\r\n\r\n<html>Not Found</html>\r\n",
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CheckWindowTest, AsksTheUpdatePageOfTheMakersServer) {
    testing::PageServer server;
    server.setReply(kUpdatePagePath, {.bytes = UpdatePage("0.0.0.0")});
    ASSERT_TRUE(Check(server.port()));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    // rfind with position 0 can match only at the start, so a result of 0 means that the request
    // begins with this line.
    EXPECT_EQ(requests[0].rfind("GET /downloads/orvex/updates/vudovozirarar.html HTTP/1.0\r\n", 0),
              0u)
        << requests[0];
    // The Host header names the public server although the connection went to the local test port.
    EXPECT_NE(requests[0].find("\r\nHost: " LUMADESK_UPDATE_HOST "\r\n"), std::string::npos);
    // The version window has read the companion's version, which is what was compared.
    EXPECT_EQ(versionWindow.lblfileversion()->text(), "0.0.0.0");
}

TEST_F(CheckWindowTest, UnreachableServerShowsNothing) {
    EXPECT_EQ(Check(testing::ClosedPort()), std::nullopt);
}

TEST_F(CheckWindowTest, NeverAgreesToDownload) {
    // Starts as true so that the handler has to clear it; a handler that left it alone would fail
    // the test.
    bool canUpdate = true;
    check->mxWebUpdateUpdateAvailable(check->mxWebUpdate(), "0.0.0.0", "1.0.0.0", canUpdate);
    EXPECT_FALSE(canUpdate);
}

TEST_F(CheckWindowTest, NoticeSlidesInTheCornerAndLinksToTheSite) {
    testing::PageServer server;
    server.setReply(kUpdatePagePath, {.bytes = UpdatePage("2.0.0.0")});
    ASSERT_EQ(Check(server.port()), kUpdate);
    NoticePopup* popup = check->traypopup();
    EXPECT_EQ(popup->objectName(), "traypopup");
    EXPECT_EQ(popup->Settings().title, "ORVEX Audiva");
    EXPECT_FALSE(popup->Settings().iconBitmap.isNull());
    EXPECT_EQ(popup->Settings().iconBitmap.size(), QSize(32, 32));

    // One second on the fake clock brings the notice to its resting place, 16 pixels from the
    // right edge and 2 from the bottom: x = 584, y = 677.
    clock.AdvanceTo(1000ms);
    NoticeWindow* notice = popup->OpenWindows().at(0);
    // Qt's offscreen screen is 800 x 800 with no taskbar.
    EXPECT_EQ(notice->geometry(), QRect(800 - 16 - 200, 800 - 2 - 121, 200, 121));
    QTest::mouseClick(notice, Qt::LeftButton, Qt::NoModifier, notice->MessageRect().center());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl("http://" LUMADESK_UPDATE_HOST "/dorivadarev.php"));
}

TEST_F(CheckWindowTest, DestroyingTheWindowClosesItsNotice) {
    testing::PageServer server;
    server.setReply(kUpdatePagePath, {.bytes = UpdatePage("0.0.0.0")});
    ASSERT_TRUE(Check(server.port()));
    clock.AdvanceTo(1000ms);
    // QPointer turns null when its object is deleted, so the last check proves that the notice was
    // destroyed with the window and not merely hidden.
    QPointer<QWidget> notice = check->traypopup()->OpenWindows().at(0);
    ASSERT_TRUE(notice->isVisible());
    check.reset();
    EXPECT_TRUE(notice.isNull());
}

} // namespace
} // namespace lumadesk
