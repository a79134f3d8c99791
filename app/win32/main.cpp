// Program entry of the Windows program: one monitor per user session, then
// the main window, its start-up and the message loop. No command-line
// argument is read.
//
// MainWindow.h comes first: it keeps windows.h's MessageBox macro from
// renaming UserInterface::MessageBox in this file.
#include "app/win32/MainWindow.h"

#include <memory>
#include <string>

#include "monitor/Monitor.h"
#include "platform/Journal.h"
#include "platform/Processes.h"
#include "platform/SingleInstance.h"
#include "platform/win32/Com.h"
#include "platform/win32/Wide.h"

namespace {

using velmora::platform::win32::Widen;

// The class and title of the hidden application window every running
// monitor owns: how the ERP, the updater and another start find it.
constexpr const wchar_t* kApplicationClass = L"TApplication";

// Another monitor of this session: its application window is there, or it
// holds the session's marker (which also covers two starts in the same
// instant, before either has a window).
bool AnotherMonitorRuns(velmora::platform::InstanceLock& lock, std::string& problem) {
    if (::FindWindowW(kApplicationClass, Widen(velmora::kTitle).c_str())) return true;
    try {
        return !lock.TryAcquire();
    } catch (const velmora::platform::InstanceLockUnavailable& e) {
        // A monitor that never starts would be worse than the rare second one.
        problem = e.Message();
        return false;
    }
}

}   // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Libraries are never looked for in the current folder, which is often
    // the server's share: the program's own folder becomes the current one,
    // and libraries come from it and the system folder only.
    velmora::platform::StartInProgramFolder();

    const std::string instanceFolder = velmora::platform::InstanceFolder("velmoraMonitorMDFe");
    velmora::platform::InstanceLock lock(instanceFolder.empty() ? std::string()
                                                                : instanceFolder + "\\" + velmora::kTitle + ".lock");
    std::string lockProblem;
    if (AnotherMonitorRuns(lock, lockProblem)) {
        // Nothing of this instance exists yet: no window, no tray icon, no
        // session. The title's lower-case "s" is how users have always seen it.
        ::MessageBoxW(nullptr, L"O velmora Monitor MDF-e já está em execução", L"Aviso do sistema",
                      MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
        return 0;
    }
    // COM for the shell's services (ShellExecuteExW, the desktop shortcut)
    // on the window's thread, for the whole run.
    velmora::platform::win32::ComApartment com;

    // What this monitor does, for the support desk: from here to the end.
    velmora::platform::journal::Open();
    if (!lockProblem.empty()) velmora::platform::journal::Write("sem a marca de instância única: " + lockProblem);

    int result = 0;
    {
        // The window's buttons, menu and timer run the engine's handlers; the
        // engine is made right after the window it shows itself in.
        velmora::Monitor* engine = nullptr;
        const auto run = [&engine](void (velmora::Monitor::*handler)()) {
            return [&engine, handler] {
                if (engine) engine->RunHandler([&engine, handler] { (engine->*handler)(); });
            };
        };
        velmora::app::MainWindow window(velmora::app::WindowHandlers{
            .tick = run(&velmora::Monitor::Timer1Timer),
            .restart = run(&velmora::Monitor::BitBtn3Click),
            .zero = run(&velmora::Monitor::BitBtn2Click),
            .exit = run(&velmora::Monitor::Sair1Click),
        });
        auto monitor = std::make_unique<velmora::Monitor>(window);
        engine = monitor.get();
        engine->RunHandler([&engine] { engine->FormCreate(); });
        if (!window.Ended()) {
            window.Show();
            result = window.Run();
        }
        engine = nullptr;
    }
    velmora::platform::journal::Close();
    return result;
}
