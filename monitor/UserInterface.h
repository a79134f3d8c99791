#pragma once
// What the engine needs from whoever shows it to the user: the acts it
// shares with its parts (WindowServices: message boxes, the Yes/No
// question, the dispatch of waiting window messages, a wait that keeps the
// window answering, the clock, the file-name and state lines, the generic
// notice window, the file viewer), and what only the engine asks: the 5000 ms
// timer, the counters, the version line, "Pendências", the closing of its
// boxes and the end of the program. Both main windows implement it (app/qt,
// app/win32); the tests implement it with a script.
#include <chrono>
#include <string>
#include <vector>
#include "processors/EngineServices.h"
#include "processors/Contadores.h"

namespace velmora {

class UserInterface : public WindowServices {
public:
    virtual void SetTimerEnabled(bool on) = 0;   // switching on a running timer changes nothing
    virtual bool TimerEnabled() const = 0;

    virtual void ShowCounters(const Contadores& counters) = 0;   // repainted at the next dispatch
    virtual void ShowVersion(const std::string& text) = 0;       // repainted at once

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

    // Closes every message box and question that is waiting for the user (a
    // question closed so answers No): the program is ending, and a box left
    // open by a user who went away must not hold it. The calls that opened
    // them return.
    virtual void CloseBoxes() = 0;

    // Stops the message loop and destroys the window (the tray icon goes away).
    virtual void CloseAndQuit() = 0;
};

}   // namespace velmora
