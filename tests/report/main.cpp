// Report tests measure and paint text: they need a GUI application object, on the offscreen
// platform unless told otherwise (listing the tests runs without a display too).
#include <gtest/gtest.h>
#include <QtWidgets/QApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
