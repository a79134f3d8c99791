#include "app/common/Program.h"

#include <optional>

#include "platform/Journal.h"
#include "platform/Paths.h"
#include "platform/Permissions.h"

namespace velmora::app {

WindowHandlers HandlersFor(Monitor& monitor) {
    const auto run = [&monitor](void (Monitor::*handler)()) {
        return [&monitor, handler] { monitor.RunHandler([&monitor, handler] { (monitor.*handler)(); }); };
    };
    return WindowHandlers{
        .tick = run(&Monitor::Timer1Timer),
        .restart = run(&Monitor::BitBtn3Click),
        .zero = run(&Monitor::BitBtn2Click),
        .exit = run(&Monitor::Sair1Click),
    };
}

namespace {

// Where the monitor takes programs and libraries from: its own folder, the
// Firebird client beside it, and the printing tool's folders and program
// (at the fixed path the ERP installs it, c:\unimake\, which any user may
// create on a workstation where it was never installed).
void WarnOfWritablePrograms() {
    const std::string folder = platform::FolderWithSeparatorOf(platform::ExecutablePath());
    const std::string places[] = {folder, folder + "fbclient.dll", "c:\\unimake\\", "c:\\unimake\\uninfe\\",
                                  "c:\\unimake\\uninfe\\unidanfe.exe"};
    for (const std::string& place : places) {
        if (place.empty()) continue;
        const std::optional<std::string> why = platform::WritableByOrdinaryUsers(place);
        if (why && !why->empty())
            platform::journal::Write("aviso: " + place + " pode ser alterado por usuários comuns (" + *why +
                                     "): quem o altera faz rodar o que quiser no monitor; deixe-o gravável só pelos "
                                     "administradores");
    }
}

}   // namespace

Program::Program(const std::string& instanceProblem) {
    // What this monitor does, for the support desk: from here to the end.
    platform::journal::Open();
    if (!instanceProblem.empty()) platform::journal::Write("sem a marca de instância única: " + instanceProblem);
    WarnOfWritablePrograms();
}

Program::~Program() {
    monitor_.reset();
    platform::journal::Close();
}

int Program::Run(ProgramWindow& window) {
    // The engine is made right after the window it shows itself in, and its
    // handlers reach it only while it lives.
    monitor_ = std::make_unique<Monitor>(window);
    Monitor& monitor = *monitor_;
    window.Connect(HandlersFor(monitor));
    window.Prepare();
    monitor.RunHandler([&monitor] { monitor.FormCreate(); });
    int result = 0;
    if (!window.Ended()) {
        window.Show();
        result = window.Run();
    }
    // The window may be gone now (the Qt window deletes itself at the end);
    // the engine goes with the run, its session closed.
    monitor_.reset();
    return result;
}

}   // namespace velmora::app
