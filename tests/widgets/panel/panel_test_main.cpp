// Widget tests run inside the panel's own application object, on the offscreen platform.
#include "app/panel_application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests at build time needs no display.
    if (::testing::GTEST_FLAG(list_tests)) {
        return RUN_ALL_TESTS();
    }
    lumadesk::PanelApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
