#include "app/common/Program.h"

#include "platform/Journal.h"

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

Program::Program(const std::string& instanceProblem) {
    // What this monitor does, for the support desk: from here to the end.
    platform::journal::Open();
    if (!instanceProblem.empty()) platform::journal::Write("sem a marca de instância única: " + instanceProblem);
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
