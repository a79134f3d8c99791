#pragma once
// The monitor's engine: the handlers the main window runs (start-up, tick,
// buttons, menu) and the monitoring cycle over every emitting company, in
// its one database session (Session), with the exit check that follows every
// tick. The Program of app/ owns one Monitor and joins it to the window,
// which implements UserInterface for it; the tests do the same with a script.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "db/Database.h"
#include "maintenance/UpdateState.h"
#include "maintenance/VersaoBanco.h"
#include "processors/EngineServices.h"
#include "processors/ProgramEnd.h"
#include "monitor/CycleState.h"
#include "monitor/Session.h"
#include "monitor/UserInterface.h"
#include "processors/Contadores.h"
#include "processors/Pastas.h"

namespace velmora {

inline constexpr const char* kTitle = "velmora Monitor MDF-e";
// How often the exit rules (the ERP still runs, Conectado.txt) are checked
// while a backlog drains: as often as the timer's ticks come.
inline constexpr std::chrono::seconds kExitCheckInterval{5};

// The exit check after every tick: true when some running process has this
// executable name (letter case ignored), a program of the ERP on this
// workstation.
bool ProcessoEmExecucao(const std::string& exeName);

// A company pass and the update check see the engine only as its
// EngineServices, which forwards each of the window's acts once.
class Monitor : private EngineServices {
public:
    explicit Monitor(UserInterface& ui);
    ~Monitor();
    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // ---- handlers (each runs through RunHandler) ----
    // Start-up steps after the tray icon: counters, version line,
    // configuration, session, first cycle, update check, timer.
    void FormCreate();
    void Timer1Timer();
    void BitBtn2Click();   // "Zerar Valores"
    void BitBtn3Click();   // "Reiniciar"
    void Sair1Click();     // "&Sair"

    // Runs a window handler: an escaping error goes to the generic error box,
    // a silent abort shows nothing, the end of the program unwinds to the
    // outermost handler, which closes the window.
    void RunHandler(const std::function<void()>& handler);
    // The generic error box's text for a message.
    static std::string GenericErrorText(const std::string& message);

    // ---- services the engine offers its parts, each forwarded to the window once ----
    void Pump() override;
    void ShowMessage(const std::string& title, const std::string& text, Icon icon) override;
    bool AskYesNo(const std::string& text) override;
    void Wait(std::chrono::milliseconds duration) override;
    std::chrono::steady_clock::time_point Now() const override { return ui_.Now(); }
    void MostraArquivo(const std::string& name) override;
    void ShowStatus(const std::string& line) override;
    void MostraMensagem(const std::string& text, bool confirm, bool autoClose) override;
    void ShowFileText(const std::string& title, const std::string& text) override { ui_.ShowFileText(title, text); }
    // The message (if any) first, then the program ends: throws ProgramEnd.
    [[noreturn]] void EndProgram() override;
    [[noreturn]] void EndProgram(const std::string& title, const std::string& text, Icon icon = Icon::Error);

    // ---- session ----
    // Opens the session on the database at `location`, or ends the program
    // with the reason when it cannot be reached.
    void ConectaBanco(const std::string& location);
    void DesconectaBanco() { session_.Close(); }

    // ---- the cycle ----
    void ProcessaEmpresas();
    // One company pass over the company's return folder under `root`; true
    // when the folder held no file for any processor.
    bool ProcessaPastaRetorno(const std::string& root, const Company& company);

    // ---- what the window and the tests look at ----
    const Contadores& counters() const { return cycle_.passes.counters; }
    const UpdateState& updateState() const { return updateState_; }
    const VersaoBanco& databaseVersion() const { return databaseVersion_; }
    bool CycleRunning() const { return cycleDepth_ > 0; }
    bool SessionOpen() const { return session_.IsOpen(); }
    bool Connected() const { return session_.Connected(); }
    std::string DatabaseName() const { return session_.DatabaseName(); }
    // What the state line says of the passes: "Parado: <error> — <file>"
    // while the cycle is stopped, else the last cycle's first notice
    // ("Deixado em Retorno: <file> (<why>)", "Parado: empresa <CNPJ>: <why>",
    // with "(+N)" for more); "" when all went through.
    const std::string& StopLine() const { return state_.stop; }

private:
    // What only a company pass or the update check asks of the engine.
    db::Connection& Connection() override { return session_.Connection(); }
    db::Transaction& Transaction() override { return session_.Transaction(); }
    void AtualizaContadores() override;

    // Counts something under way (a cycle, an open box) for as long as it
    // is on the stack, also when an error or the end of the program unwinds it.
    class InProgress {
    public:
        explicit InProgress(int& count) : count_(count) { ++count_; }
        ~InProgress() { --count_; }
        InProgress(const InProgress&) = delete;
        InProgress& operator=(const InProgress&) = delete;

    private:
        int& count_;
    };
    void ZeraContadores();
    void MostraVersao();
    bool ServidorConectado();
    // The exit rules after every tick, and at every tick dispatched while a
    // cycle runs or a box waits: no ERP program of this workstation, or the
    // marker asks to disconnect. Ends the program, closing any open box.
    void CheckExitRules();
    [[noreturn]] void EndClosingBoxes();
    // Shows on the state line the stop, else the marker's notice, else what
    // the monitor is doing; only when that changed.
    void RefreshStatus();
    void CheckEnd();
    // A pass stopped on an error: the journal, the window and the tray tip
    // say so until a cycle completes again.
    void MarkStop(const std::string& error, const std::string& cnpj);
    void ClearStop();
    // One company's pass stopped on an error of its own: the journal tells
    // it once, the state line at the cycle's end, and the cycle goes on.
    void StopCompany(const std::string& error, const std::string& cnpj);
    // The end of a cycle that went through: the first of its notices on the
    // state line (and how many more), or the line cleared when there were none.
    void ShowCycleNotices();
    // After a cycle that went through: "Pendências" looks again at what is
    // due (`answered`: the cycle applied an authorisation, a closing or a
    // cancellation) and the window shows what changed.
    void LookAtPending(const std::string& root, const std::vector<Company>& companies, bool answered);
    // After a cycle: what this workstation could not print, printed again
    // once the tool is there (PrintQueue says when).
    void RetryPrints(const std::string& root);

    UserInterface& ui_;
    std::string serverIniLocation_;   // where the server's INI file is (the configuration's locainiServidor)
    Session session_;
    UpdateState updateState_;
    VersaoBanco databaseVersion_;
    std::string versionText_;   // the version line, for the journal
    std::string fileInHand_;    // what the file-name line shows
    StateLine state_;           // what the state line says, and why
    CycleState cycle_;          // what the cycle keeps from one tick to the next

    // The engine's modal boxes open right now: a tick dispatched from inside
    // one runs no cycle and opens no box of its own.
    int openBoxes_ = 0;
    int handlerDepth_ = 0;
    int cycleDepth_ = 0;
    int drainDepth_ = 0;         // a tick is draining a backlog, slice after slice
    bool ending_ = false;        // the end was decided; unwinding to the loop
    bool closed_ = false;        // CloseAndQuit already done
    bool exitPending_ = false;   // "&Sair" chosen while a cycle ran
};

}   // namespace velmora
