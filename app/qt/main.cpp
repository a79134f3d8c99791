// The Linux program's entry: Qt's application, one monitor per user, then the
// Program on a Qt main window. No command-line argument is read.
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include "app/common/Program.h"
#include "app/common/SingleInstance.h"
#include "app/qt/Icons.h"
#include "app/qt/MainWindow.h"
#include "app/qt/QtTranslations.h"
#include "platform/Processes.h"

int main(int argc, char** argv) {
    using namespace velmora;
    // Whatever folder the session started it in (the server's share, often),
    // the program works from its own.
    platform::StartInProgramFolder();
    QApplication application(argc, argv);
    // Before any window: the standard buttons read "Sim" / "Não" for a
    // Brazilian user.
    app::LoadQtTranslations(application);
    // The window is put away, never closed; the program ends through the
    // engine (CloseAndQuit) only.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setApplicationName(kTitle);
    QApplication::setWindowIcon(app::IconOf(app::Image::Application));

    app::SingleInstance instance(kTitle);
    if (!instance.Acquire()) {
        QMessageBox box(QMessageBox::Warning, app::kAlreadyRunningCaption, app::kAlreadyRunningText, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 0;
    }

    app::Program program(instance.Problem());
    // The window deletes itself when the program ends; the pointer follows.
    QPointer<app::MainWindow> window = new app::MainWindow;
    const int result = program.Run(*window);
    delete window.data();
    return result;
}
