// The SOAP tests need a Qt application object for the network event loop.
#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
