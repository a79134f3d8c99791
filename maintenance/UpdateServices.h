#pragma once
// What the update check needs from the engine that runs it: the open
// session and the names recorded when it opened, message boxes, the generic
// notice window, the window's state line, the dispatch of the window's
// messages during a download, and the end of the program.
#include <string>
#include "db/Database.h"
#include "maintenance/UpdateState.h"
#include "platform/MessageIcon.h"

namespace velmora {

class UpdateServices {
public:
    // The one session: the version bookkeeping runs in it.
    virtual db::Connection& Connection() = 0;
    // The program and folders recorded when the session opened.
    virtual const UpdateState& RecordedUpdate() const = 0;
    // A modal message box with an OK button.
    virtual void ShowMessage(const std::string& title, const std::string& text, Icon icon) = 0;
    // The generic notice window; with `autoClose` it closes after 5 s.
    virtual void MostraMensagem(const std::string& text, bool confirm, bool autoClose) = 0;
    // Dispatches the waiting window messages; leaves with ProgramEnd when one
    // of them ended the program.
    virtual void Pump() = 0;
    // One line on the window's state line (and the tray tip) for what the
    // user should know while the monitor goes on; a stop of the passes is
    // shown before it.
    virtual void ShowStatus(const std::string& line) = 0;
    // Ends the program: nothing more of the current handler runs.
    [[noreturn]] virtual void EndProgram() = 0;

protected:
    ~UpdateServices() = default;
};

}   // namespace velmora
