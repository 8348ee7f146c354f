// The SOAP tests need a Qt application object for the network event loop.
#include <gtest/gtest.h>
#include <QtCore/QCoreApplication>

// Under AddressSanitizer, freed memory waits in a quarantine (256 MB by default) before it is
// used again, so the resident size of a client that allocates and frees a little for every piece
// of a flood grows with the flood's speed, not with what the client holds. A small quarantine
// keeps the memory tests measuring the client.
extern "C" const char* __asan_default_options() {
    return "quarantine_size_mb=8";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
