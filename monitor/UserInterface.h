#pragma once
// What the engine needs from whoever shows it to the user: message boxes, the
// Yes/No question, the dispatch of waiting window messages, a wait that keeps
// the window answering, the 5000 ms timer, the window's lines (file name,
// counters, version, state), the generic notice window and the end of the
// program. Both main windows implement it (app/qt, app/win32); the tests
// implement it with a script. Its verbs are those of the pass's services
// (PassServices) for the same acts.
#include <chrono>
#include <string>
#include <vector>
#include "platform/MessageIcon.h"
#include "processors/Contadores.h"

namespace velmora {

class UserInterface {
public:
    virtual ~UserInterface() = default;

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

    virtual void SetTimerEnabled(bool on) = 0;   // switching on a running timer changes nothing
    virtual bool TimerEnabled() const = 0;

    virtual void MostraArquivo(const std::string& name) = 0;     // repainted at once
    virtual void ShowCounters(const Contadores& counters) = 0;   // repainted at the next dispatch
    virtual void ShowVersion(const std::string& text) = 0;       // repainted at once
    // One line on what the monitor is doing or why it stopped, on the window
    // and in the tray icon's tip; "" clears it. Repainted at once.
    virtual void ShowStatus(const std::string& line) = 0;

    // "Pendências": the list, one line per item, worst first, and how many of
    // them are alarms (while there is one, the tray icon carries a warning
    // mark and its tip says how many). Called when the list changed.
    struct PendingLine {
        std::string text;
        bool alarm = false;
    };
    virtual void ShowPending(const std::vector<PendingLine>& lines, int alarms) = 0;
    // A new alarm, told once in a balloon of the tray icon.
    virtual void AnnounceAlarm(const std::string& text) = 0;

    // A file of the share shown as text in a read-only window of the
    // monitor's own, which stays beside the main window (this returns at
    // once): `title` names the file, `text` is what platform::ViewerText made
    // of its start. Nothing outside the monitor is ever started to show a
    // file: an opener would pick a program by the file's name or content.
    virtual void ShowFileText(const std::string& title, const std::string& text) = 0;

    // The generic notice window (closes itself after 5 s when autoClose).
    virtual void MostraMensagem(const std::string& text, bool confirm, bool autoClose) = 0;

    // Closes every message box and question that is waiting for the user (a
    // question closed so answers No): the program is ending, and a box left
    // open by a user who went away must not hold it. The calls that opened
    // them return.
    virtual void CloseBoxes() = 0;

    // Stops the message loop and destroys the window (the tray icon goes away).
    virtual void CloseAndQuit() = 0;
};

}   // namespace velmora
