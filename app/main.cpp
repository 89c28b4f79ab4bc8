#include "app/fClient.h"
#include "app/panel_application.h"
#include "app/platform_choice.h"
#include "app/window_set.h"
#include "update/core/curl_on_demand.h"

#include <QByteArray>

int main(int argc, char** argv) {
#ifdef LUMADESK_CURL_ON_DEMAND
    // The update check needs libcurl only once every window exists.
    lumadesk::StartLoadingCurl();
#endif
    if (const auto platform =
            lumadesk::ForcedPlatform(lumadesk::CurrentPlatformEnvironment(argc, argv))) {
        qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(*platform));
    }
    lumadesk::PanelApplication application(argc, argv);

    // Destroyed before the application, when the loop has ended.
    const lumadesk::WindowSet windows;
    // The loop starts by showing the main window, centred, with the caption the version
    // window gave it.
    QMetaObject::invokeMethod(
        &application, [&windows] { windows.mainWindow().show(); }, Qt::QueuedConnection);
    return lumadesk::PanelApplication::exec();
}
