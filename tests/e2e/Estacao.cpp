/*
 * Sets up a workstation for end-to-end tests: a folder tree with a wine prefix whose x: drive
 * points at a shared server folder and whose c: drive points at a local folder, a copy of the
 * built monitor, a printing tool and an updater written as shell scripts that log their arguments,
 * and a database opened through the server. Child programs are started with posix_spawnp and a
 * merged environment, and their output goes to a log file or to a pipe that Executa reads to the
 * end. When DISPLAY is unset, a private Xvfb (Tela) is started, and one QApplication is created
 * for the whole process. With the monitor running, its windows are found and driven through
 * xdotool and xprop: dialogs are answered with keystrokes, and the main window is photographed by
 * a helper program and read for counters and pending lines.
 */
#include "tests/e2e/Estacao.h"

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <QApplication>
#include <QImage>

#include "platform/Processes.h"
#include "tests/e2e/LeituraContadores.h"
#include "tests/support/EndChild.h"

// The inherited environment: Mescla reads it to merge variables, and Tela passes it unchanged to
// Xvfb.
extern char** environ;

namespace velmora::test::e2e {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Returns the inherited environment without any variable that extra also names, then appends
// extra. Variables are matched by the text before the first '='. For example, with DISPLAY=:0
// inherited and extra {"DISPLAY=:5"}, only DISPLAY=:5 is left, at the end.
std::vector<std::string> Mescla(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entrada = *e;
        std::string nome = entrada.substr(0, entrada.find('='));
        bool trocada = false;
        for (const auto& x : extra)
            if (x.substr(0, x.find('=')) == nome) trocada = true;
        if (!trocada) env.push_back(entrada);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

// Returns pointers into textos followed by a null terminator, which is the form argv and envp
// take. The pointers are valid only while textos lives unchanged, so callers keep both vectors
// until the spawn returns.
std::vector<char*> Ponteiros(std::vector<std::string>& textos) {
    std::vector<char*> p;
    for (auto& t : textos) p.push_back(t.data());
    p.push_back(nullptr);
    return p;
}

// Starts a program with its output into `log` (or a pipe when `saida`).
pid_t Inicia(std::vector<std::string> args, const std::vector<std::string>& extra, const std::string& log,
             int* saida = nullptr) {
    // env and args stay local until posix_spawnp returns, because argv and envp point into them.
    std::vector<std::string> env = Mescla(extra);
    auto argv = Ponteiros(args);
    auto envp = Ponteiros(env);
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    int tubo[2] = {-1, -1};
    // With a pipe, stdout and stderr both go to its write end. The child then closes both original
    // descriptors, so this process alone holds the read end and sees end of file when the child
    // exits.
    if (saida) {
        if (pipe(tubo) != 0) throw std::runtime_error("pipe");
        posix_spawn_file_actions_adddup2(&acoes, tubo[1], 1);
        posix_spawn_file_actions_adddup2(&acoes, tubo[1], 2);
        posix_spawn_file_actions_addclose(&acoes, tubo[0]);
        posix_spawn_file_actions_addclose(&acoes, tubo[1]);
    } else {
        // Without a pipe, stdout is opened on the log in append mode and stderr is copied from it,
        // so repeated starts add to one log.
        posix_spawn_file_actions_addopen(&acoes, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    }
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    pid_t pid = -1;
    int erro = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&acoes);
    if (saida) {
        // The parent drops its copy of the write end. Otherwise reading the pipe would never reach
        // end of file.
        close(tubo[1]);
        *saida = tubo[0];
    }
    if (erro != 0) {
        if (saida) close(tubo[0]);
        throw std::runtime_error("cannot start " + args[0]);
    }
    return pid;
}

// Reads the whole file as bytes. A file that cannot be opened reads as empty text.
std::string Le(const std::string& caminho) {
    std::ifstream in(caminho, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// xdotool prints one window id per line. Only lines that begin with a digit are parsed, so any
// other output is skipped.
std::vector<unsigned long> Janelas(const Estacao& e, pid_t pid) {
    Saida s = e.NaTela({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)});
    std::vector<unsigned long> ids;
    std::istringstream in(s.texto);
    for (std::string linha; std::getline(in, linha);)
        if (!linha.empty() && std::isdigit(static_cast<unsigned char>(linha[0]))) ids.push_back(std::stoul(linha));
    return ids;
}

bool EhDialogo(const Estacao& e, unsigned long janela) {
    Saida s = e.NaTela({"xprop", "-id", std::to_string(janela), "_NET_WM_WINDOW_TYPE"});
    return s.texto.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos;
}

// Polls up to tentativas times, 50 ms apart, until the window is gone from the process's list. The
// 40 tries used below come to about two seconds.
bool Sumiu(const Estacao& e, pid_t pid, unsigned long janela, int tentativas) {
    for (int i = 0; i < tentativas; ++i) {
        auto ainda = Janelas(e, pid);
        if (std::find(ainda.begin(), ainda.end(), janela) == ainda.end()) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::string Titulo(const Estacao& e, unsigned long janela) {
    Saida s = e.NaTela({"xdotool", "getwindowname", std::to_string(janela)});
    while (!s.texto.empty() && (s.texto.back() == '\n' || s.texto.back() == '\r')) s.texto.pop_back();
    return s.texto;
}

// The screen is not this process's display: a small program started on it
// takes the picture.
std::optional<QImage> Foto(const Estacao& e, unsigned long janela) {
    // The old picture is removed first, so a failed run of the helper cannot leave a stale file to
    // be loaded below.
    const std::string arquivo = e.Caminho("foto.png");
    std::error_code ignorado;
    fs::remove(arquivo, ignorado);
    if (e.NaTela({VELMORA_BINARY_DIR "/tests/fotografia", std::to_string(janela), arquivo}).status != 0)
        return std::nullopt;
    QImage foto(QString::fromStdString(arquivo));
    if (foto.isNull()) return std::nullopt;
    return foto;
}

}   // namespace

// Reads the child's combined output to end of file before waiting, because a child that fills the
// pipe would block if nobody read it. The status is the exit code, or -1 when the child did not
// exit normally.
Saida Executa(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    int fd = -1;
    pid_t pid = Inicia(args, env, "", &fd);
    Saida s;
    char buffer[4096];
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) s.texto.append(buffer, static_cast<size_t>(n));
    close(fd);
    int status = 0;
    waitpid(pid, &status, 0);
    s.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return s;
}

Tela::Tela() {
    // The server writes its display number on descriptor 3 once it listens.
    int tubo[2];
    if (pipe(tubo) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t acoes;
    posix_spawn_file_actions_init(&acoes);
    posix_spawn_file_actions_addclose(&acoes, tubo[0]);
    // When the pipe's write end already is descriptor 3, the dup2 and close are skipped, because
    // closing it would leave the server without the descriptor.
    if (tubo[1] != 3) {
        posix_spawn_file_actions_adddup2(&acoes, tubo[1], 3);
        posix_spawn_file_actions_addclose(&acoes, tubo[1]);
    }
    posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&acoes, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&acoes, 1, 2);
    // -noreset: otherwise the server starts over each time its last client
    // leaves (an xdotool call, say), and a program connecting meanwhile is
    // turned away.
    std::vector<std::string> args = {"Xvfb",        "-displayfd", "3",   "-screen", "0",
                                     "1024x768x24", "-nolisten",  "tcp", "-noreset"};
    auto argv = Ponteiros(args);
    const int erro = posix_spawnp(&pid_, argv[0], &acoes, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&acoes);
    close(tubo[1]);
    std::string lido;
    const auto fim = std::chrono::steady_clock::now() + 30s;
    // Reads until a newline arrives, the pipe closes or 30 seconds pass. Polling for 100 ms at a
    // time keeps the deadline checked while the server is silent.
    while (erro == 0 && lido.find('\n') == std::string::npos && std::chrono::steady_clock::now() < fim) {
        pollfd p{tubo[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[32];
        const ssize_t n = read(tubo[0], buffer, sizeof buffer);
        if (n <= 0) break;
        lido.append(buffer, static_cast<size_t>(n));
    }
    close(tubo[0]);
    if (erro != 0) throw std::runtime_error("cannot start Xvfb");
    // A server that did not start writes nothing, so empty or non-numeric text ends the child and
    // throws.
    if (lido.empty() || !std::isdigit(static_cast<unsigned char>(lido[0]))) {
        EndChild(pid_);
        throw std::runtime_error("Xvfb did not come up");
    }
    // The display name is ':' followed by the first line, so "5\n" gives ":5".
    nome_ = ":" + lido.substr(0, lido.find('\n'));
}

Tela::~Tela() { EndChild(pid_); }

void GaranteTela() {
    // Never destroyed: Qt must not be torn down among the exit handlers,
    // after its own statics. A widget application: the counters are read
    // against a main window built here (LeituraContadores).
    static QApplication* app = nullptr;
    if (app) return;
    const char* display = std::getenv("DISPLAY");
    // A private Xvfb starts only when DISPLAY is unset or empty. It is static, so it is made once
    // and lives until exit.
    if (!display || !*display) {
        static Tela propria;
        setenv("DISPLAY", propria.Nome().c_str(), 1);
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // QApplication holds on to argc and argv, so they are static and outlive the call.
    static int argc = 1;
    static char nomePrograma[] = "test_e2e";
    static char* argv[] = {nomePrograma, nullptr};
    app = new QApplication(argc, argv);
}

Estacao::Estacao(const std::string& servidor) {
    GaranteTela();
    // This station owns its database. banco_ points at it, while the second constructor points
    // banco_ at another station's database instead.
    db_ = std::make_unique<TestDatabase>(TestDatabase::Access::Server);
    banco_ = db_.get();
    servidor_ = Caminho("srv/");
    fs::create_directories(servidor_ + "Dados");
    fs::create_directories(servidor_ + "Troca");
    raiz_ = servidor_ + "Troca/";
    MontaEstacao();

    const std::string& banco = banco_->Path();
    // Splits the database path into its folder and its file name. For example, "/t/x/db.fdb" gives
    // path "/t/x/" and name "db.fdb", each written with CRLF line ends.
    const std::string pasta = banco.substr(0, banco.find_last_of('/') + 1);
    dir_.Write("srv/Dados/velmoraempresa.ini", "[Database]\r\nServidor=" + servidor + "\r\npath=" + pasta +
                                                   "\r\nname=" + banco.substr(pasta.size()) + "\r\n");
    banco_->SetRootFolder("X:\\Troca\\");
    PreparaAtualizacao(true);
}

// Shares the server folder, root folder and database with an existing station, but gets its own
// folders, program copy and screen.
Estacao::Estacao(Estacao& mesmoServidor) {
    GaranteTela();
    banco_ = &mesmoServidor.Banco();
    servidor_ = mesmoServidor.servidor_;
    raiz_ = mesmoServidor.raiz_;
    MontaEstacao();
    // The copy in the update folder is the program this workstation runs:
    // same last-write time, so the update check lets it start.
    fs::last_write_time(PastaPrograma() + "velmoraMonitorMDFe",
                        fs::last_write_time(PastaAtualizacao() + "velmoraMonitorMDFe"));
}

void Estacao::MontaEstacao() {
    fs::create_directories(PastaPrograma());
    fs::create_directories(Caminho("wine/dosdevices"));
    fs::create_directories(Caminho("c/unimake/uninfe"));
    fs::create_directories(Caminho("c/unimake/unidanfe"));
    fs::create_directories(Caminho("home"));
    fs::create_directories(Caminho("run"));
    fs::permissions(Caminho("run"), fs::perms::owner_all);
    // The trailing slash is dropped so the symlink target names the folder itself.
    std::string x = servidor_;
    x.pop_back();
    fs::create_directory_symlink(x, Caminho("wine/dosdevices/x:"));
    fs::create_directory_symlink(Caminho("c"), Caminho("wine/dosdevices/c:"));

    // The printing tool records each command line and its working folder.
    const std::string impressor =
        dir_.Write("c/unimake/uninfe/unidanfe.exe",
                   "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo ---; } >> \"" +
                       Caminho("impressoes.log") + "\"\n");
    fs::permissions(impressor, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);

    fs::copy_file(VELMORA_BINARY_DIR "/velmoraMonitorMDFe", PastaPrograma() + "velmoraMonitorMDFe");
    // Points at X:\Dados\velmoraempresa.ini, which the first constructor writes under the server
    // folder.
    dir_.Write("Sistema Velmora/velmoraempresa.ini", "[IniServidor]\r\nnomearquivo=X:\\Dados\\velmoraempresa.ini\r\n");
}

Estacao::~Estacao() {
    // The monitor is killed only when MonitorRodando says it still runs. That call also reaps a
    // monitor that has already exited.
    if (monitor_ > 0 && MonitorRodando()) {
        kill(monitor_, SIGKILL);
        waitpid(monitor_, nullptr, 0);
    }
    EncerraErp();
}

// Copies /bin/sleep under the ERP's executable name and runs it for 900 seconds, so a process with
// that name exists. It then waits up to 100 × 10 ms for IsProcessRunning to see it.
void Estacao::IniciaErp() {
    EncerraErp();
    fs::create_directories(Caminho("erp"));
    const std::string exe = Caminho("erp/velmoraEmpresa.exe");
    fs::copy_file("/bin/sleep", exe, fs::copy_options::overwrite_existing);
    erp_ = Inicia({exe, "900"}, {}, "/dev/null");
    for (int i = 0; i < 100 && !platform::IsProcessRunning("velmoraEmpresa.exe"); ++i)
        std::this_thread::sleep_for(10ms);
}

void Estacao::EncerraErp() {
    if (erp_ <= 0) return;
    kill(erp_, SIGKILL);
    waitpid(erp_, nullptr, 0);
    erp_ = -1;
}

// Overwrites Dados/Conectado.txt on the server with the given line and a CRLF.
void Estacao::MarcaConexao(const std::string& primeiraLinha) const {
    std::ofstream(servidor_ + "Dados/Conectado.txt", std::ios::binary) << primeiraLinha << "\r\n";
}

// The updater script writes its arguments, one per line, to atualizador.log, replacing it on each
// run. The monitor's copy in the update folder gets the same write time as the program when atual
// is true, and one hour later otherwise.
void Estacao::PreparaAtualizacao(bool atual) const {
    fs::create_directories(PastaAtualizacao());
    const std::string atualizador = PastaAtualizacao() + "velmoraAtualizador.exe";
    std::ofstream(atualizador, std::ios::binary)
        << ("#!/bin/sh\n{ for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"" + Caminho("atualizador.log") +
            "\"\n");
    fs::permissions(atualizador, fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
    const std::string programa = PastaPrograma() + "velmoraMonitorMDFe";
    const std::string copia = PastaAtualizacao() + "velmoraMonitorMDFe";
    fs::copy_file(programa, copia, fs::copy_options::overwrite_existing);
    auto quando = fs::last_write_time(programa);
    fs::last_write_time(copia, atual ? quando : quando + std::chrono::hours(1));
}

// HOME, the runtime folder and the wine prefix all lie inside this station's folder, so stations
// on one machine keep apart. DISPLAY is this station's screen.
std::vector<std::string> Estacao::Ambiente() const {
    return {"HOME=" + Caminho("home"), "XDG_RUNTIME_DIR=" + Caminho("run"),     "WINEPREFIX=" + Caminho("wine"),
            "QT_QPA_PLATFORM=xcb",     "VELMORA_UPDATE_URL=http://127.0.0.1:9", "LC_ALL=C.UTF-8",
            "DISPLAY=" + tela_.Nome()};
}

Saida Estacao::NaTela(const std::vector<std::string>& args) const { return Executa(args, {"DISPLAY=" + tela_.Nome()}); }

Saida Estacao::Transmite(const std::string& cnpj, const std::string& cenario) const {
    return Executa({VELMORA_BINARY_DIR "/tools/transmissor", banco_->Location(), cnpj, cenario}, Ambiente());
}

pid_t Estacao::IniciaPrograma() {
    // As a user starts it: from its own folder, without arguments.
    return Inicia({PastaPrograma() + "velmoraMonitorMDFe"}, Ambiente(), Caminho("monitor.log"));
}

// status_ is cleared so that MonitorRodando polls the new process instead of reporting the old
// exit.
pid_t Estacao::IniciaMonitor() {
    monitor_ = IniciaPrograma();
    status_.reset();
    return monitor_;
}

// The first reap stores the status, and later calls return false without another waitpid on the
// reaped pid. A signal is stored as 128 plus its number, so SIGKILL gives 137.
bool Estacao::MonitorRodando() {
    if (monitor_ <= 0 || status_) return false;
    int status = 0;
    pid_t r = waitpid(monitor_, &status, WNOHANG);
    if (r == 0) return true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

std::string Estacao::LogMonitor() const { return Le(Caminho("monitor.log")); }

std::string Estacao::Diario() const { return Le(Caminho("home/.local/state/velmoraMonitorMDFe/monitor.log")); }

// Each entry is the working folder and then the arguments, each ending in a newline. A last block
// without the "---" marker is not returned.
std::vector<std::string> Estacao::Impressoes() const {
    std::vector<std::string> feitas;
    const std::string registro = Le(Caminho("impressoes.log"));
    for (size_t i = 0, fim; (fim = registro.find("---\n", i)) != std::string::npos; i = fim + 4)
        feitas.push_back(registro.substr(i, fim - i));
    return feitas;
}

void Estacao::AtendeDialogos() {
    // Does nothing unless a started monitor is still running. The dialogs it answers add to
    // dialogos_.
    if (monitor_ <= 0 || !MonitorRodando()) return;
    auto lidos = Atende(monitor_);
    dialogos_.insert(dialogos_.end(), lidos.begin(), lidos.end());
}

std::vector<Dialogo> Estacao::Atende(pid_t pid) {
    // Qt's message boxes on X carry no text another program can read (no
    // accessibility bus here, no copy key on this platform). The buttons
    // tell a question from a message: only a question has "&No", whose
    // mnemonic answers it; a message then takes Return for its OK.
    std::vector<Dialogo> lidos;
    for (unsigned long janela : Janelas(*this, pid)) {
        if (!EhDialogo(*this, janela)) continue;
        // A dialog counts as a message until an alt+n makes it disappear.
        Dialogo d{Titulo(*this, janela), false};
        // The box gets the keyboard first: there is no window manager to
        // hand it the focus. A monitor busy with its neighbours' load (three
        // on one machine, under the sanitizers) may take a while to take the
        // key, so the key is given again, with the focus, a few times: only a
        // box still there after all of them is a message, whose Return is
        // then its OK.
        for (int vez = 0; vez < 4 && !d.pergunta; ++vez) {
            NaTela({"xdotool", "windowfocus", "--sync", std::to_string(janela)});
            NaTela({"xdotool", "key", "--window", std::to_string(janela), "alt+n"});
            d.pergunta = Sumiu(*this, pid, janela, 40);
        }
        // The box survived every alt+n, so Return closes it as a message.
        if (!d.pergunta) {
            NaTela({"xdotool", "key", "--window", std::to_string(janela), "Return"});
            Sumiu(*this, pid, janela, 40);
        }
        lidos.push_back(d);
    }
    return lidos;
}

// Returns the first visible non-dialog window whose title matches exactly, or 0 when there is none
// or no monitor was started.
unsigned long Estacao::JanelaPrincipal() {
    if (monitor_ <= 0) return 0;
    for (unsigned long janela : Janelas(*this, monitor_))
        if (!EhDialogo(*this, janela) && Titulo(*this, janela) == "velmora Monitor MDF-e") return janela;
    return 0;
}

// Fails when there is no main window, no picture could be taken or the PNG could not be saved.
bool Estacao::Fotografa(const std::string& arquivoPng) {
    unsigned long janela = JanelaPrincipal();
    if (!janela) return false;
    auto foto = Foto(*this, janela);
    return foto && foto->save(QString::fromStdString(arquivoPng), "PNG");
}

std::optional<Contadores> Estacao::LeContadores(const Contadores& limite, std::string* motivo) {
    // The window is raised first, in case a dialog was left over it, and a
    // reading counts once two pictures in a row agree (the raised window may
    // still be repainting).
    std::optional<Contadores> anterior;
    // porque keeps the reason of the latest failed attempt, which is reported only if the 15
    // seconds run out.
    std::string porque = "the monitor shows no main window";
    const auto fim = std::chrono::steady_clock::now() + 15s;
    while (std::chrono::steady_clock::now() < fim) {
        if (unsigned long janela = JanelaPrincipal()) {
            NaTela({"xdotool", "windowraise", std::to_string(janela)});
            std::this_thread::sleep_for(150ms);
            auto foto = Foto(*this, janela);
            std::optional<Contadores> lidos;
            if (foto) lidos = LeContadoresDaImagem(*foto, limite, &porque);
            else porque = "the main window could not be photographed";
            // A failed reading sets anterior to nullopt, so the two equal readings must come from
            // consecutive pictures.
            if (lidos && anterior && *lidos == *anterior) return lidos;
            anterior = lidos;
        }
        std::this_thread::sleep_for(100ms);
    }
    if (motivo) *motivo = porque;
    return std::nullopt;
}

bool Estacao::ConferePendencias(const std::vector<UserInterface::PendingLine>& linhas, std::string* motivo) {
    std::string porque = "the monitor shows no main window";
    // Each pass clicks the pending-lines tab at this point inside the window before the picture is
    // taken.
    const QPoint aba = AbaPendencias();
    const auto fim = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < fim) {
        // Dialogs the monitor shows in the meantime are answered on every pass and recorded in
        // dialogos_.
        AtendeDialogos();
        if (unsigned long janela = JanelaPrincipal()) {
            NaTela({"xdotool", "windowraise", std::to_string(janela)});
            NaTela({"xdotool", "mousemove", "--window", std::to_string(janela), std::to_string(aba.x()),
                    std::to_string(aba.y()), "click", "1"});
            std::this_thread::sleep_for(200ms);
            auto foto = Foto(*this, janela);
            // Succeeds as soon as one picture shows the expected lines. Otherwise the reason from
            // MostraPendencias, or the photo failure, is kept.
            if (foto && MostraPendencias(*foto, linhas, &porque)) return true;
            if (!foto) porque = "the main window could not be photographed";
        }
        std::this_thread::sleep_for(300ms);
    }
    if (motivo) *motivo = porque;
    return false;
}

}   // namespace velmora::test::e2e
