// GoogleTest's main for the suites that need an application object: the picture decoders paint
// through QPainter (a Qt Gui application), the widget tests build windows (a widget
// application, or the panel's own). The suite's CMake names the class and its header.
#include LUMADESK_TEST_APPLICATION_HEADER

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // CTest lists the cases at build time, without the tests' environment or a display.
    if (testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    LUMADESK_TEST_APPLICATION application(argc, argv);
    return RUN_ALL_TESTS();
}
