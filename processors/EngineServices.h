#pragma once
// The acts the engine shares with its window, and what the engine's parts (a
// company pass, the update check) ask of the engine that runs them.
//
// Each act is declared once, in WindowServices. Both main windows (app/qt,
// app/win32) and the tests' script implement it as part of UserInterface;
// the engine (Monitor) implements EngineServices by forwarding each act to
// its window once, adding what it owes every box and every dispatch: the
// count of its open boxes and the end check (an act that returns after the
// end of the program was decided leaves with ProgramEnd).
#include <chrono>
#include <string>
#include "db/Database.h"
#include "platform/MessageIcon.h"

namespace velmora {

class WindowServices {
public:
    virtual ~WindowServices() = default;

    // A modal message box with an OK button. Window messages are dispatched
    // while it is open.
    virtual void ShowMessage(const std::string& title, const std::string& text, Icon icon) = 0;
    // A modal Yes/No question with the question icon; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // Dispatches every window message that is waiting, then returns.
    virtual void Pump() = 0;
    // Waits for `duration` with the window still answering: window messages
    // are dispatched meanwhile, as at Pump, so a tick, a button or
    // "&Sair" may run before it returns.
    virtual void Wait(std::chrono::milliseconds duration) = 0;
    // The time the engine measures its intervals in (how long a pass has
    // worked, when a file left behind is tried again): the system's steady
    // clock, which the tests replace with one they move themselves.
    virtual std::chrono::steady_clock::time_point Now() const { return std::chrono::steady_clock::now(); }
    // The name of the file in hand on the window, drawn at once ("" clears).
    virtual void MostraArquivo(const std::string& name) = 0;
    // One line on what the monitor is doing or why it stopped, on the window
    // and in the tray icon's tip; "" clears it. Drawn at once. Through the
    // engine, a stop of the passes is shown before it.
    virtual void ShowStatus(const std::string& line) = 0;
    // The generic notice window (closes itself after 5 s when autoClose).
    virtual void MostraMensagem(const std::string& text, bool confirm, bool autoClose) = 0;
    // A file of the share shown as text in a read-only window of the
    // monitor's own, which stays beside the main window (this returns at
    // once): `title` names the file, `text` is what platform::ViewerText made
    // of its start. Nothing outside the monitor is ever started to show a
    // file: an opener would pick a program by the file's name or content.
    virtual void ShowFileText(const std::string& title, const std::string& text) = 0;
};

// The engine as its parts see it: the window's acts with the end check, the
// one session, the counters' redraw and the end of the program. A part never
// sees more of the engine.
class EngineServices : public WindowServices {
public:
    // The one session: a pass binds its query objects to it, the version
    // bookkeeping runs in it.
    virtual db::Connection& Connection() = 0;
    virtual db::Transaction& Transaction() = 0;
    // The counters as they are now, drawn on the window at the next dispatch.
    virtual void AtualizaContadores() = 0;
    // Ends the program: nothing more of the current handler runs.
    [[noreturn]] virtual void EndProgram() = 0;
};

}   // namespace velmora
