#include "monitor/Monitor.h"

#include "config/Configuracao.h"
#include "maintenance/Atualizacao.h"
#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/Locale.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/Text.h"
#include "processors/Pastas.h"
#include "processors/ImprimeMDFe.h"
#include "processors/ReturnPass.h"
#include "maintenance/AvisoDoSistema.h"

namespace velmora {

namespace {

// Closing the session on the way out: whatever it meets (a server that went
// away, a last commit the server refuses), the program ends all the same and
// the journal keeps what closing said.
void CloseSessionAtEnd(Monitor& monitor) {
    try {
        monitor.DesconectaBanco();
    } catch (const Error& e) {
        platform::journal::Write(std::string("erro ao fechar a sessão no fim: ") + e.TypeName() + ": " + e.Message());
    } catch (const std::exception& e) {
        platform::journal::Write(std::string("erro ao fechar a sessão no fim: ") + e.what());
    } catch (...) {
        platform::journal::Write("erro ao fechar a sessão no fim");
    }
}

}   // namespace

Monitor::Monitor(UserInterface& userInterface) : ui_(userInterface) {}

Monitor::~Monitor() = default;   // the session closes itself

// ---------------------------------------------------------------- handlers

void Monitor::RunHandler(const std::function<void()>& handler) {
    // Once the end is decided no new handler starts: a tick or a button that
    // is dispatched while the program unwinds must not touch the session.
    if (ending_ || closed_) return;
    ++handlerDepth_;
    try {
        handler();
    } catch (const ProgramEnd&) {
        ending_ = true;
    } catch (const SilentAbort&) {
    } catch (const std::exception& e) {
        InProgress box(openBoxes_);
        ui_.ShowMessage(kTitle, GenericErrorText(e.what()), Icon::Error);
    }
    --handlerDepth_;
    // A handler dispatched from a pump inside another one only marks the
    // end; the outer handler unwinds at its next pump and closes the window.
    if (ending_ && handlerDepth_ == 0 && !closed_) {
        if (exitPending_) {
            exitPending_ = false;
            CloseSessionAtEnd(*this);
        }
        closed_ = true;
        ui_.CloseAndQuit();
    }
}

std::string Monitor::GenericErrorText(const std::string& message) {
    // A full stop is added unless the message already ends in one or in a
    // character that sorts before it (blanks, line ends, punctuation).
    if (message.empty()) return message;
    unsigned char last = static_cast<unsigned char>(message.back());
    if (last <= '.') return message;
    return message + ".";
}

void Monitor::FormCreate() {
    ZeraContadores();
    MostraVersao();
    AtualizaContadores();
    Configuracao configuration;
    try {
        configuration = LeConfiguracao();
    } catch (const ConfiguracaoAusente& e) {
        EndProgram(kAvisoDoSistema, e.Message(), Icon::Error);
    }
    serverIniLocation_ = configuration.locainiServidor;
    // What an earlier run could not print is tried again at this start.
    cycle_.passes.unprinted.Load(platform::journal::Folder());
    ConectaBanco(configuration.LocalBanco());
    // The client the workstation had is named: which one a monitor talks
    // through is the first thing asked when a session behaves otherwise.
    platform::journal::Write("início do monitor (" + versionText_ + "); banco " + session_.DatabaseName() +
                             "; cliente " + db::ClientLibraryFile());
    // From here on the monitor keeps ticking whatever happens: a first cycle
    // or an update check that fails is shown in the error box, and the next
    // tick tries again. A monitor that never ticks would never notice that
    // the ERP ended, and would hold its workstation's single instance.
    try {
        ProcessaEmpresas();
        databaseVersion_ = VerificaAtualizacao(*this, updateState_, 1);
    } catch (const std::exception& e) {
        platform::journal::Write(std::string("erro na partida: ") + e.what());
        ui_.SetTimerEnabled(true);
        throw;
    }
    ui_.SetTimerEnabled(true);
}

void Monitor::Timer1Timer() {
    if (!session_.IsOpen()) return;
    // A tick that comes due while a cycle runs (dispatched by one of the
    // cycle's own pumps), while a backlog drains, or while one of the
    // engine's boxes waits for an answer, runs no cycle: the next one comes
    // five seconds later. It still looks whether the monitor must end: a
    // question left open on a workstation whose user went away must not keep
    // the monitor attached to the database after the ERP closed or the
    // office asked every workstation to disconnect.
    if (CycleRunning() || drainDepth_ > 0 || openBoxes_ > 0) {
        CheckExitRules();
        return;
    }
    // A stop is retried at every tick; the journal tells of the first retry
    // and counts the others when the passes go through again, so that a file
    // stuck over a weekend does not push the rest of the history out.
    if (!state_.stop.empty() && state_.retries++ == 0)
        platform::journal::Write("nova tentativa após a parada, e a cada tick até a passagem concluir");
    Pump();
    // A tick dispatched while a backlog drains below adds nothing: the
    // drain goes on at once anyway.
    InProgress drain(drainDepth_);
    auto lastCheck = ui_.Now();
    for (;;) {
        // Set again by this cycle's passes only: a cycle that does not start
        // (a box opened meanwhile) leaves no backlog to go on with.
        cycle_.backlog = false;
        try {
            ProcessaEmpresas();
        } catch (const db::DatabaseUnreachable& e) {
            // The database is out of reach for good (the network request to the
            // host failed, reading from the connection failed, the statement is
            // no longer prepared): the program ends with the server's own text.
            session_.Connection().Disconnect();
            EndProgram(kAvisoDoSistema, std::string("O sistema será finalizado. Erro: ") + e.what(), Icon::Error);
        } catch (const std::exception&) {
            // The session is closed; the next tick's first statement opens it
            // again, and the timer stays on so that the next tick comes.
            session_.Connection().Disconnect();
            break;
        }
        // A pass that yielded left files it had not come to: once the window
        // and the other companies had their turn, the next slice follows at
        // once, so that a backlog drains at full speed; the tick paces only
        // a tree with nothing waiting. The exit rules still come every tick's
        // interval meanwhile.
        if (!cycle_.backlog || openBoxes_ > 0 || ending_) break;
        Pump();
        if (ui_.Now() - lastCheck >= kExitCheckInterval) {
            CheckExitRules();
            lastCheck = ui_.Now();
        }
    }
    CheckExitRules();
}

void Monitor::CheckExitRules() {
    if (!(ProcessoEmExecucao("velmoraEmpresa.exe") || ProcessoEmExecucao("velmoraEmpresa4.exe"))) {
        platform::journal::Write("fim: nenhum programa do ERP em execução");
        EndClosingBoxes();
    }
    if (!ServidorConectado()) {
        platform::journal::Write("fim: Conectado.txt pede DESCONECTAR");
        EndClosingBoxes();
    }
}

void Monitor::EndClosingBoxes() {
    ending_ = true;
    // The file a question is about is already in "\Erro\": closing the box
    // unanswered loses nothing. The handler that opened it finds the end
    // decided once its box returns, and unwinds.
    if (openBoxes_ > 0) {
        platform::journal::Write("fim com " + std::to_string(openBoxes_) +
                                 " janela(s) de aviso sem resposta: fechadas");
        ui_.CloseBoxes();
    }
    Monitor::EndProgram();
}

void Monitor::BitBtn2Click() {
    ZeraContadores();
    AtualizaContadores();
}

void Monitor::BitBtn3Click() {
    ZeraContadores();
    AtualizaContadores();
    // The user asks for everything again: every company's tree and return
    // folder are looked at as at the first cycle.
    cycle_.folders.Clear();
    // A press dispatched while a cycle runs only resets the counters: that
    // cycle goes on, and a second one must not start inside it.
    if (CycleRunning()) return;
    ProcessaEmpresas();
}

void Monitor::Sair1Click() {
    platform::journal::Write("fim: &Sair");
    ui_.SetTimerEnabled(false);
    if (CycleRunning()) {
        // Chosen from a pump inside a running cycle: the cycle is abandoned
        // at that pump (between files, never inside one) and the session is
        // closed once it has unwound.
        exitPending_ = true;
        EndProgram();
    }
    // Decided first: ticks dispatched below find the end already decided, and
    // nothing closing the session meets can keep the program from ending.
    ending_ = true;
    CloseSessionAtEnd(*this);
    ui_.Pump();
    EndProgram();
}

void Monitor::ConectaBanco(const std::string& location) {
    try {
        session_.Open(location);
        updateState_ = PreparaAtualizacao(session_.DatabaseName(), serverIniLocation_);
    } catch (const Error& e) {
        EndProgram(kAvisoDoSistema,
                   std::string("O Sistema não conseguiu conectar com a base de dados.\r") + e.TypeName() + ": " +
                       e.Message(),
                   Icon::Error);
    }
}

// ---------------------------------------------------------------- counters

void Monitor::ZeraContadores() {
    cycle_.passes.counters = Contadores{};
    MostraArquivo("");
}

void Monitor::AtualizaContadores() { ui_.ShowCounters(cycle_.passes.counters); }

void Monitor::MostraArquivo(const std::string& name) {
    fileInHand_ = name;
    ui_.MostraArquivo(platform::EscapeControls(name));
}

void Monitor::MostraVersao() {
    auto when = platform::LastWriteTime(platform::ExecutablePath());
    std::string text;
    if (when) {
        text = platform::FormatShortDate(*when) + " " + platform::FormatLongTime(*when);
        size_t length = platform::Utf8Length(text);
        text = platform::Utf8Left(text, length >= 3 ? length - 3 : 0);
    }
    versionText_ = "Versão: " + text;
    ui_.ShowVersion(versionText_);
}

void Monitor::MarkStop(const std::string& whole, const std::string& cnpj) {
    // An error may quote what a file carried: quoted short here too.
    const std::string error = platform::Excerpt(whole, platform::kMessageExcerptCharacters);
    const std::string reason = platform::Trim(error.substr(0, error.find('\n')));
    const std::string stop = "Parado: " + reason + (fileInHand_.empty() ? "" : " — " + fileInHand_);
    // The same stop met again at a retry is not news.
    if (stop == state_.stop) return;
    platform::journal::Write("passagem interrompida: empresa " + cnpj + ", arquivo " +
                             (fileInHand_.empty() ? "nenhum" : fileInHand_) + ": " + error);
    state_.stop = stop;
    state_.retries = 0;
    RefreshStatus();
}

void Monitor::StopCompany(const std::string& whole, const std::string& cnpj) {
    const std::string error = platform::Excerpt(whole, platform::kMessageExcerptCharacters);
    const std::string reason = platform::Trim(error.substr(0, error.find('\n')));
    platform::journal::WriteOnce("passagem interrompida: empresa " + cnpj + ", arquivo " +
                                 (fileInHand_.empty() ? "nenhum" : fileInHand_) + ": " + error);
    cycle_.passes.notices.push_back("Parado: empresa " + cnpj + ": " + reason +
                                    (fileInHand_.empty() ? "" : " — " + fileInHand_));
}

void Monitor::ShowCycleNotices() {
    if (cycle_.passes.notices.empty()) {
        ClearStop();
        return;
    }
    std::string line = cycle_.passes.notices.front();
    if (cycle_.passes.notices.size() > 1) line += " (+" + std::to_string(cycle_.passes.notices.size() - 1) + ")";
    if (line == state_.stop) return;
    state_.stop = line;
    RefreshStatus();
}

void Monitor::ClearStop() {
    if (state_.stop.empty()) return;
    platform::journal::Write("passagem concluída de novo, após " + std::to_string(state_.retries) + " tentativa(s)");
    state_.stop.clear();
    state_.retries = 0;
    RefreshStatus();
}

void Monitor::ShowStatus(const std::string& line) {
    state_.status = line;
    RefreshStatus();
}

void Monitor::RefreshStatus() {
    // A stop of the passes says most; then a connection marker that cannot
    // be read (the end the office asks for would go unheard); then what the
    // monitor is doing.
    const std::string& line = !state_.stop.empty()     ? state_.stop
                              : !state_.marker.empty() ? state_.marker
                                                       : state_.status;
    if (line == state_.shown) return;
    state_.shown = line;
    ui_.ShowStatus(platform::EscapeControls(line));
}

// ---------------------------------------------------------------- services

void Monitor::CheckEnd() {
    if (ending_) throw ProgramEnd();
}

void Monitor::Pump() {
    ui_.Pump();
    CheckEnd();
}

void Monitor::ShowMessage(const std::string& title, const std::string& text, Icon icon) {
    {
        InProgress box(openBoxes_);
        ui_.ShowMessage(title, text, icon);
    }
    CheckEnd();
}

bool Monitor::AskYesNo(const std::string& text) {
    bool answer;
    {
        InProgress box(openBoxes_);
        answer = ui_.AskYesNo(text);
    }
    CheckEnd();
    return answer;
}

void Monitor::Wait(std::chrono::milliseconds duration) {
    ui_.Wait(duration);
    CheckEnd();
}

void Monitor::MostraMensagem(const std::string& text, bool confirm, bool autoClose) {
    InProgress box(openBoxes_);
    ui_.MostraMensagem(text, confirm, autoClose);
}

void Monitor::EndProgram() {
    ending_ = true;
    throw ProgramEnd();
}

void Monitor::EndProgram(const std::string& title, const std::string& text, Icon icon) {
    platform::journal::Write("fim: " + text);
    // Decided before the box opens: nothing starts while it waits for OK.
    ending_ = true;
    {
        InProgress box(openBoxes_);
        ui_.ShowMessage(title, text, icon);
    }
    Monitor::EndProgram();
}

// ---- the monitoring cycle: every emitting company, its folder tree, its pass ----

void Monitor::ProcessaEmpresas() {
    // Cycles never nest, never start under one of the engine's message
    // boxes, and never once the end of the program is decided.
    if (CycleRunning() || openBoxes_ > 0 || ending_) return;
    InProgress cycle(cycleDepth_);
    cycle_.passes.notices.clear();
    cycle_.backlog = false;
    Pump();
    std::string cnpj;
    const Contadores before = cycle_.passes.counters;
    try {
        const std::string root = LeCaminhoRaizMDFe(Connection());
        if (root != cycle_.loggedRoot) {
            cycle_.loggedRoot = root;
            platform::journal::Write("pasta raiz de troca: " + root);
        }
        // The companies whose folders are looked into; Pendências looks at
        // those only.
        std::vector<Company> companies;
        for (const Company& company : LeEmpresas(Connection())) {
            cnpj = company.cnpj;
            // A company whose pass stops on an error of its own (a linked
            // folder, a document missing for printing, a folder that cannot
            // be listed) holds back no other company: the cycle goes on.
            // Errors of the session end the cycle, as they would end every
            // company's pass alike.
            try {
                // The CNPJ names the company's folder and reaches the printing
                // tool's parameters: letters and digits only.
                if (!IsFolderCnpj(cnpj))
                    throw Error(
                        "O CNPJ " + platform::EscapeControls(platform::Excerpt(cnpj)) +
                        " de cad_pessoa não tem só letras e algarismos; nenhum arquivo da empresa é processado");
                companies.push_back(company);
                // One look at the company's folder and at its return
                // folder first: the tree is checked, and the return folder
                // listed, only when they changed or are due (FolderWatch).
                const std::string folder = root + cnpj;
                const FolderWatch::Look look{platform::FolderStampOf(folder),
                                             platform::FolderStampOf(MontaCaminho(FolderKind::Retorno, root, cnpj))};
                const auto now = ui_.Now();
                if (cycle_.folders.TreeDue(folder, look, now)) {
                    CriaPastas(root, cnpj);
                    cycle_.folders.TreeChecked(folder, look, now);
                }
                if (cycle_.folders.PassDue(folder, look, now)) {
                    const bool nothing = ProcessaPastaRetorno(root, company);
                    cycle_.folders.PassRan(folder, look, nothing, now);
                } else {
                    // Quiet: nothing arrived since a pass found it empty.
                    // The window is served and drawn as after a pass.
                    Pump();
                    AtualizaContadores();
                }
            } catch (const db::ConnectionLost&) {
                throw;
            } catch (const SilentAbort&) {
                StopCompany("documento autorizado não encontrado para impressão", cnpj);
            } catch (const Error& e) {
                StopCompany(e.what(), cnpj);
            } catch (const std::exception& e) {
                // Anything else of this company's pass (memory it could not
                // get for a file, say) stops this company alone too.
                StopCompany(std::string(e.what()), cnpj);
            }
            MostraArquivo("");
        }
        RetryPrints(root);
        for (const UnprintedMdfe& mdfe : cycle_.passes.unprinted.Items()) cycle_.passes.notices.push_back(mdfe.Text());
        ShowCycleNotices();
        // A pending item clears within a tick of its answer: an answer the
        // cycle applied makes the records due at once.
        const bool answered = cycle_.passes.counters.iMDFeAutorizada > before.iMDFeAutorizada ||
                              cycle_.passes.counters.iMDFeEncerrada > before.iMDFeEncerrada ||
                              cycle_.passes.counters.iMDFeCancelada > before.iMDFeCancelada;
        cnpj.clear();   // what fails from here is no company's
        LookAtPending(root, companies, answered);
    } catch (const std::exception& e) {
        MarkStop(e.what(), cnpj);
        throw;
    }
    ui_.SetTimerEnabled(true);
}

void Monitor::RetryPrints(const std::string& root) {
    for (const UnprintedMdfe& mdfe : cycle_.passes.unprinted.Expire(std::chrono::system_clock::now()))
        platform::journal::Write("MDF-e " + mdfe.number + " (id_mdf " + std::to_string(mdfe.id) + ", empresa " +
                                 mdfe.cnpj +
                                 ") não foi impresso nesta estação em 24 horas; não é mais tentado: " + mdfe.why);
    // Only those this workstation failed to print, and only once the tool
    // is there: no statement, no look at the tree, while it is not.
    if (cycle_.passes.unprinted.Items().empty() || !cycle_.passes.unprinted.Due(ui_.Now()) || !PrintingToolPresent())
        return;
    const std::vector<UnprintedMdfe> waiting = cycle_.passes.unprinted.Items();
    for (const UnprintedMdfe& mdfe : waiting) {
        db::Query qryPesquisa(Connection(), "qryPesquisa");
        const Impressao r = ImprimeAutorizado(qryPesquisa, mdfe.id, root, mdfe.cnpj);
        if (r.resultado == Impressao::Resultado::Iniciada) {
            platform::journal::Write("MDF-e " + mdfe.number + " (id_mdf " + std::to_string(mdfe.id) + ", empresa " +
                                     mdfe.cnpj + ") impresso, após a falha anterior");
            cycle_.passes.unprinted.Printed(mdfe.id);
            continue;
        }
        if (r.motivo != mdfe.why)
            platform::journal::Write("MDF-e " + mdfe.number + " (id_mdf " + std::to_string(mdfe.id) + ", empresa " +
                                     mdfe.cnpj + ") ainda não impresso: " + r.motivo);
        UnprintedMdfe again = mdfe;
        again.why = r.motivo;
        cycle_.passes.unprinted.Add(std::move(again));
    }
}

void Monitor::LookAtPending(const std::string& root, const std::vector<Company>& companies, bool answered) {
    std::vector<PendingItem> own;
    for (const UnprintedMdfe& mdfe : cycle_.passes.unprinted.Items()) {
        PendingItem item;
        item.kind = PendingKind::NotPrinted;
        item.gravity = Gravity::Alarm;
        item.cnpj = mdfe.cnpj;
        item.name = "MDF-e " + mdfe.number;
        item.subject = mdfe.Text();
        item.age = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now() - mdfe.authorised);
        own.push_back(std::move(item));
    }
    const PendingChanges changes = cycle_.pending.Update(
        Connection(), root, companies, answered, ui_.Now(), [this] { Pump(); }, [this] { return ui_.Now(); }, own);
    if (changes.listChanged) {
        std::vector<UserInterface::PendingLine> lines;
        for (const PendingItem& item : cycle_.pending.Items())
            lines.push_back({platform::EscapeControls(item.Text()), item.gravity == Gravity::Alarm});
        ui_.ShowPending(lines, cycle_.pending.Alarms());
    }
    // One balloon however many alarms appeared at once: the first, and how
    // many more the list holds.
    std::vector<const PendingItem*> alarms;
    for (const PendingItem& item : changes.appeared)
        if (item.gravity == Gravity::Alarm) alarms.push_back(&item);
    if (!alarms.empty())
        ui_.AnnounceAlarm(platform::EscapeControls(alarms.front()->Text()) +
                          (alarms.size() > 1 ? " (+" + std::to_string(alarms.size() - 1) + ")" : std::string()));
}

bool Monitor::ProcessaPastaRetorno(const std::string& root, const Company& company) {
    const PassResult pass = RunCompanyPass(*this, cycle_.passes, root, company);
    if (pass.yielded) cycle_.backlog = true;
    return pass.foundNothing;
}

bool ProcessoEmExecucao(const std::string& exeName) { return platform::IsProcessRunning(exeName); }

bool Monitor::ServidorConectado() {
    std::string folder;
    try {
        folder = PastaDadosServidor();
    } catch (const ConfiguracaoAusente& e) {
        EndProgram(kAvisoDoSistema, e.Message(), Icon::Error);
    }
    std::string marker;
    std::string file = folder + "Conectado.txt";
    if (platform::FolderExists(folder) && platform::FileExists(file)) {
        auto line = platform::ReadFirstLineSharedRead(file);
        if (!line) {
            // The server holds the marker open for writing right now (or
            // anyone who can read the share does); that is no request to
            // disconnect, so the monitor keeps running and looks again at the
            // next tick. Said on the state line and once in the journal for
            // as long as it lasts, in a box at most once per start: a box at
            // every tick would be one on every workstation every 5 s.
            static constexpr const char* kUnreadable = "Não foi possível acessar a pasta Dados no Servidor.";
            if (state_.marker.empty()) {
                platform::journal::Write(std::string("Conectado.txt não pôde ser lido (") + file + "): " + kUnreadable);
                state_.marker = kUnreadable;
                RefreshStatus();
            }
            if (!state_.markerBoxShown && openBoxes_ == 0 && !CycleRunning()) {
                state_.markerBoxShown = true;
                ShowMessage(kAvisoDoSistema, kUnreadable, Icon::Error);
            }
            return true;
        }
        marker = platform::AnsiToUtf8(*line);
    }
    if (!state_.marker.empty()) {
        platform::journal::Write("Conectado.txt lido de novo");
        state_.marker.clear();
        RefreshStatus();
    }
    return marker != "DESCONECTAR";
}

}   // namespace velmora
