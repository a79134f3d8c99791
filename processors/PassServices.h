#pragma once
// What a company pass needs from the engine that runs it: the session its
// queries run in, the counters it raises, the window's messages dispatched
// between files, the file-name line, the question about a file in "\Erro\",
// a message box, the wait before a processing result, the clock and the
// schedule of files left behind, and the journal. The
// engine provides them; a pass never sees more of it.
#include <chrono>
#include <string>
#include "db/Database.h"
#include "platform/MessageIcon.h"
#include "processors/Contadores.h"
#include "processors/PrintQueue.h"
#include "processors/ResumePoints.h"
#include "processors/RetrySchedule.h"

namespace velmora {

class PassServices {
public:
    // The one session: the pass binds its query objects to it.
    virtual db::Connection& Connection() = 0;
    virtual db::Transaction& Transaction() = 0;
    // The counters shown on the window.
    virtual Contadores& Counters() = 0;
    // Dispatches the waiting window messages; leaves with ProgramEnd when one
    // of them ended the program.
    virtual void Pump() = 0;
    // The name of the file in hand on the window, drawn at once ("" clears).
    virtual void MostraArquivo(const std::string& name) = 0;
    // A modal Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    // A modal message box with an OK button.
    virtual void ShowMessage(const std::string& title, const std::string& text, Icon icon) = 0;
    // A file's text in the monitor's own viewer (UserInterface::ShowFileText).
    virtual void ShowFileText(const std::string& title, const std::string& text) = 0;
    // Lets time pass before the next turn of a walk; the window keeps
    // answering meanwhile.
    virtual void Wait(std::chrono::milliseconds duration) = 0;
    // A file the pass left in the return folder, for the state line: shown
    // until a cycle goes by in which no file was left.
    virtual void ReportLeft(const std::string& notice) = 0;
    // The engine's clock (the window's), for the intervals a pass measures.
    virtual std::chrono::steady_clock::time_point Now() = 0;
    // When the files left on a defect of their own are tried again; kept
    // from one cycle to the next.
    virtual RetrySchedule& Retries() = 0;
    // An authorised MDF-e the printing tool could not be started for: kept
    // and printed again once the tool can be started.
    virtual void NotPrinted(const UnprintedMdfe& mdfe) = 0;
    // Where each walk goes on after a pass that yielded; kept from one
    // cycle to the next.
    virtual ResumePoints& WalkPositions() = 0;

protected:
    ~PassServices() = default;
};

}   // namespace velmora
