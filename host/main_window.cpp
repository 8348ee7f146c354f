/*
 * Builds the main window of a modeless run: a Cadastros menu whose one item calls the given `open`
 * callback, a label naming the database and user, and a status bar fed by the application's busy
 * listener. The constructor installs that listener and the destructor clears it, so the
 * application is left with no callback into a destroyed window.
 */
#include "host/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>

#include "toolkit/application.h"
#include "toolkit/component.h"

namespace virno::host {

MainWindow::MainWindow(const std::string& database, const std::string& user,
                       std::function<void()> open) {
    setWindowTitle("VIRNO");
    QMenu* menu = menuBar()->addMenu("&Cadastros");
    QAction* action = menu->addAction("Forma de Pagamento");
    // The lambda takes ownership of the moved callback, so `open` lives exactly as long as this
    // connection.
    QObject::connect(action, &QAction::triggered, this, [open = std::move(open)] { open(); });
    auto* label = new QLabel(toolkit::qs("Banco de dados: " + database + "\nUsuário: " + user));
    label->setMargin(12);
    setCentralWidget(label);
    resize(480, 160);
    // The notice shows at once: the window waits without its event loop meanwhile.
    toolkit::Application::Instance().SetBusyListener([this](const std::string& waitingFor) {
        statusBar()->showMessage(toolkit::qs(waitingFor));
        statusBar()->repaint();
    });
}

MainWindow::~MainWindow() {
    toolkit::Application::Instance().SetBusyListener(nullptr);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // Runs after the base class has accepted the close; exit(0) makes the main loop's exec return
    // 0.
    QCoreApplication::exit(0);
}

}  // namespace virno::host
