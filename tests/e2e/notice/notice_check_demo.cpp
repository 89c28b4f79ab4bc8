// Runs the start-up's two update windows against the real update server and desktop: a hidden
// stand-in main window, the version window, then the update window whose creation checks.
// Prints the main title and how many notices the check opened, then runs the event loop
// until the notices have closed (or, with none, for the given number of milliseconds).
#include "update/popup/notice_popup.h"
#include "update/windows/CheckUpdate_interno.h"
#include "update/windows/frm_FileVersion.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
    using namespace lumadesk;
    QApplication app(argc, argv);
    const int idleMs = argc > 1 ? std::atoi(argv[1]) : 1000;

    QWidget mainWindow;
    mainWindow.setWindowTitle(QStringLiteral("ORVEX Lumadesk"));
    auto versionWindow = std::make_unique<TForm_FileVersion>(&mainWindow);
    versionWindow->FormCreate();
    auto updateWindow = std::make_unique<Tform_checkupdate_interno>(*versionWindow);
    // Nothing here may open a browser on the test machine.
    updateWindow->traypopup()->SetUrlOpener([](const QUrl& url) {
        std::printf("open %s\n", qPrintable(url.toString()));
        std::fflush(stdout);
        return true;
    });
    updateWindow->FormCreate();

    NoticePopup* popup = updateWindow->traypopup();
    std::printf("title %s\n", qPrintable(mainWindow.windowTitle()));
    std::printf("version in use %s\n", updateWindow->mxWebUpdate().ProductInfo.Version.c_str());
    std::printf("check done notices=%d\n", popup->OpenNoticeCount());
    std::fflush(stdout);

    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [popup] {
        if (popup->OpenNoticeCount() == 0)
            QApplication::quit();
    });
    if (popup->OpenNoticeCount() > 0)
        poll.start(50);
    else
        QTimer::singleShot(idleMs, &app, &QApplication::quit);
    const int result = app.exec();

    updateWindow.reset();
    versionWindow.reset();
    std::printf("ended\n");
    return result;
}
