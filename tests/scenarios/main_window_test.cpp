// The modeless host's main window: closing it ends the program's event loop.
#include "host/main_window.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QStatusBar>
#include <QTimer>

#include "toolkit/application.h"
#include "toolkit/form.h"

namespace virno::host {
namespace {

// A window of the module keeps its close to its own rules (it would refuse a plain quit of the
// application); the main window's close ends the loop all the same, and the window is left for
// the host to close afterwards.
TEST(MainWindow, ClosingItEndsTheLoopWhateverModuleWindowsAreOpen) {
    toolkit::Application& application = toolkit::Application::Instance();
    auto* catalogue = toolkit::Create<toolkit::TForm>(&application, "F_Catalogo");
    catalogue->Show();
    MainWindow window("demo.db", "VIRNO", [] {});
    window.show();
    QTimer::singleShot(0, &window, [&window] { window.close(); });
    constexpr int kNotEnded = 2;
    QTimer::singleShot(5000, &window, [] { QCoreApplication::exit(kNotEnded); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(catalogue->Showing());
    toolkit::Free(catalogue);
}

// What the catalogue waits for shows in the status bar while it waits, and goes with the wait.
TEST(MainWindow, TheStatusBarSaysWhatTheCatalogueWaitsFor) {
    toolkit::Application::Instance();  // Qt's application object, before any window
    MainWindow window("demo.db", "VIRNO", [] {});
    std::string shown;
    {
        toolkit::WaitCursor wait(toolkit::TScreenCursor::HourGlass, "Aguardando o teste");
        shown = toolkit::ss(window.statusBar()->currentMessage());
    }
    EXPECT_EQ(shown, "Aguardando o teste");
    EXPECT_EQ(window.statusBar()->currentMessage(), "");
}

}  // namespace
}  // namespace virno::host
