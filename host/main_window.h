#pragma once

#include <QMainWindow>
#include <functional>
#include <string>

// The host's main window of a modeless run (virno-host --modeless): a menu that opens the
// catalogue without waiting, the database and user it works on, and a status bar that says what
// the catalogue waits for (the registers asked by the change guard). Closing it ends the program.

namespace virno::host {

class MainWindow : public QMainWindow {
  public:
    // `open` runs for the menu item Cadastros > Forma de Pagamento. The window listens to the
    // application's busy notices while it lives.
    MainWindow(const std::string& database, const std::string& user, std::function<void()> open);
    ~MainWindow() override;

  protected:
    // Ends the main event loop, whatever windows of the module are open: they do not get to
    // refuse, as they would refuse QCoreApplication::quit() by keeping their own close for their
    // own rules; the host closes them once the loop has ended.
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace virno::host
