#pragma once
// The main window as the program drives it, whichever toolkit draws it: the
// engine's UserInterface, plus what the program needs to start it, show it
// and run its message loop. app/qt and app/win32 each build one.
#include <functional>

#include "monitor/UserInterface.h"

namespace velmora::app {

// What the window's timer, buttons and tray menu run: the engine's
// handlers, each already wrapped in its error handling. An empty one does
// nothing.
struct WindowHandlers {
    std::function<void()> tick;      // Timer1
    std::function<void()> restart;   // "Reiniciar"
    std::function<void()> zero;      // "Zerar Valores"
    std::function<void()> exit;      // "&Sair"
};

class ProgramWindow : public UserInterface {
public:
    // From now on the window's controls run these.
    virtual void Connect(WindowHandlers handlers) = 0;
    // Before the engine's start-up: the tray icon is there.
    virtual void Prepare() = 0;
    // Shows the window.
    virtual void Show() = 0;
    // The message loop, until the program ends; the code it ended with. The
    // window may be gone when it returns.
    virtual int Run() = 0;
    // The program's end was carried out (CloseAndQuit ran).
    virtual bool Ended() const = 0;
};

}   // namespace velmora::app
