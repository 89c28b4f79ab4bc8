// GoogleTest under a QApplication, so the windows under test can be built and drawn.
#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

int main(int argc, char** argv) {
    // CTest lists the cases at build time, where no display platform is set up.
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::string_view(argv[i]) == "--gtest_list_tests";
    std::unique_ptr<QApplication> app;
    if (!listing)
        app = std::make_unique<QApplication>(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
