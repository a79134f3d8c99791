// The Windows program's entry: one monitor per session, then the Program on
// a Win32 main window. No command-line argument is read.
#include "app/common/Program.h"
#include "app/common/SingleInstance.h"
#include "app/win32/MainWindow.h"
#include "platform/Processes.h"
#include "platform/win32/Com.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    using namespace velmora;
    using platform::win32::Widen;
    // Libraries are never looked for in the current folder, which is often
    // the server's share: the program's own folder becomes the current one,
    // and libraries come from it and the system folder only.
    platform::StartInProgramFolder();

    // Another monitor of this session: its application window is there, or
    // it holds the session's marker.
    app::SingleInstance instance(
        kTitle, [] { return ::FindWindowW(Widen(app::kApplicationClass).c_str(), Widen(kTitle).c_str()) != nullptr; });
    if (!instance.Acquire()) {
        ::MessageBoxW(nullptr, Widen(app::kAlreadyRunningText).c_str(), Widen(app::kAlreadyRunningCaption).c_str(),
                      MB_OK | MB_ICONWARNING | MB_SETFOREGROUND);
        return 0;
    }
    // COM for the shell's services (ShellExecuteExW, the desktop shortcut)
    // on the window's thread, for the whole run.
    platform::win32::ComApartment com;

    app::Program program(instance.Problem());
    app::MainWindow window;
    return program.Run(window);
}
