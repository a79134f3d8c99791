#include "tests/e2e/wine/WineStation.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/wait.h>
#include <thread>
#include <utility>

#include "app/common/CounterRows.h"
#include "platform/posix/UniqueFd.h"
#include "tests/support/ThirdParty.h"

// Lets SpawnWith pass the test's own environment on to each child.
extern char** environ;

namespace velmora::test::wine {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The ids of the main window's controls (app/win32/MainWindow.h) and of a
// message box's buttons.
constexpr int kFirstCounterValue = 220;
// The standard Win32 ids of the OK and No buttons. AnswerBoxes presses No on a question and OK on
// any other box.
constexpr int kIdOk = 1;
constexpr int kIdNo = 7;

// Yields an empty string when the file cannot be opened, so Journal, UpdaterRecord and Prints
// report a missing log as empty.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Binary mode writes "\r\n" exactly as given, and the parent folders are made first.
void WriteFile(const std::string& path, const std::string& content) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// UTF-8 text as the ERP's Windows programs write it: Windows-1252 (the
// Latin-1 letters of Portuguese are the same code points there).
std::string Windows1252(const std::string& utf8) {
    // Each two-byte UTF-8 sequence becomes one byte: for "ã", C3 A3 gives ((0xC3 & 0x1F) << 6) |
    // (0xA3 & 0x3F) = 0xC0 | 0x23 = 0xE3. Longer sequences, lone continuation bytes and a lead
    // byte at the end all throw.
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) out += static_cast<char>(c);
        else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size())
            out += static_cast<char>(((c & 0x1F) << 6) | (static_cast<unsigned char>(utf8[++i]) & 0x3F));
        else throw std::runtime_error("not Latin-1: " + utf8);
    }
    return out;
}

// A backslash before t, r or n gives a tab, CR or LF. Before any other character it gives that
// character, so "\\\\" becomes "\\". A backslash at the very end is kept.
std::string Unescaped(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'n': out += '\n'; break;
        default: out += text[i];
        }
    }
    return out;
}

// Splits one probe line on tabs and unescapes each field. An empty line gives no fields.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, '\t')) fields.push_back(Unescaped(field));
    // getline drops the empty field after a trailing tab, so "a\tb\t" would give only two fields;
    // this restores the third.
    if (!line.empty() && line.back() == '\t') fields.emplace_back();
    return fields;
}

// Starts a program with `env` added to ours, in `folder` (empty: ours), its
// output appended to `outputFile`.
pid_t SpawnWith(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& folder,
                const std::string& outputFile) {
    // Keeps each of our entries unless `env` sets the same name. The name is taken with its "=",
    // so "HOME=" does not match "HOMEDIR=". The given entries are appended after ours.
    std::vector<std::string> merged;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(env.begin(), env.end(), [&](const std::string& x) { return x.starts_with(name); }))
            merged.push_back(entry);
    }
    merged.insert(merged.end(), env.begin(), env.end());
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // The pointers point into `merged`, which lives until posix_spawnp has returned.
    for (auto& e : merged) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads from /dev/null. Its stdout is appended to the file, and stderr is duplicated
    // onto it, so both streams share one file.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    // posix_spawnp looks argv[0] up in PATH. Only a failure to start throws; the child's exit
    // status is left to the caller's waitpid.
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + args[0]);
    return pid;
}

// Runs a program and waits for it alone; its output. Wine's programs go
// through a file, never a pipe: a Wine program may start the prefix's lasting
// processes (the desktop, the services), which inherit its output and would
// hold a pipe open long after it ended.
e2e::Saida RunToFile(const std::vector<std::string>& args, const std::vector<std::string>& env,
                     const std::string& outputFile) {
    // SpawnWith appends, so the old file is removed to keep only this run's output.
    fs::remove(outputFile);
    const pid_t pid = SpawnWith(args, env, "", outputFile);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal reports -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Read(outputFile)};
}

// The locale also names the template prefix, so prefixes booted under different locales are kept
// apart.
std::string Locale() {
    const e2e::Saida locales = e2e::Executa({"locale", "-a"});
    return locales.texto.find("pt_BR.utf8") != std::string::npos ? "pt_BR.UTF-8" : "C.UTF-8";
}

std::vector<std::string> BaseEnvironment(const std::string& prefix, const std::string& display,
                                         const std::string& home) {
    const std::string locale = Locale();
    // WINEDEBUG=-all keeps Wine's debug lines out of the captured output.
    return {"WINEPREFIX=" + prefix, "WINEDEBUG=-all",
            // Mono and Gecko cannot be had here; winemenubuilder would make
            // Linux launchers of the shortcuts.
            "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d", "DISPLAY=" + display, "HOME=" + home,
            "LANG=" + locale, "LC_ALL=" + locale};
}

// A booted Wine prefix to copy, made once per build folder, Wine version and
// locale (wineboot takes tens of seconds; a copy, hard links but for the
// registry files Wine rewrites, well under one).
std::string TemplatePrefix(const std::string& display) {
    // Keeps only letters, digits and dots, which drops the trailing newline and makes the version
    // usable as a folder name.
    std::string version = e2e::Executa({"wine", "--version"}).texto;
    version.erase(std::remove_if(version.begin(), version.end(), [](char c) { return !std::isalnum(c) && c != '.'; }),
                  version.end());
    const std::string base = std::string(VELMORA_BINARY_DIR) + "/wine-templates/";
    const std::string path = base + version + "-" + Locale();
    fs::create_directories(base);
    // The exclusive flock keeps test processes from building the same template at once. It is
    // released when `lock` closes, and O_CLOEXEC keeps the descriptor out of the children started
    // meanwhile.
    platform::UniqueFd lock(::open((path + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644));
    if (!lock || ::flock(lock.Get(), LOCK_EX) != 0) throw std::runtime_error("cannot lock " + path);
    // The "ready" marker is written last, so a template left half-built by an earlier failure is
    // removed and booted again.
    if (fs::exists(path + "/ready")) return path;
    fs::remove_all(path);
    fs::create_directories(path + "-home");
    auto env = BaseEnvironment(path, display, path + "-home");
    auto run = [&](std::vector<std::string> args) {
        // Each command is killed after 300 s, with SIGKILL 10 s later. After these four arguments,
        // args[4] is the Wine command that the error message names.
        args.insert(args.begin(), {"timeout", "-k", "10", "300"});
        const e2e::Saida s = RunToFile(args, env, path + ".output");
        if (s.status != 0) throw std::runtime_error(args[4] + " failed: " + s.texto);
    };
    run({"wineboot", "-i"});
    // No window manager runs on the test's X server: Wine leaves its
    // windows unmanaged.
    run({"wine", "reg", "add", "HKCU\\Software\\Wine\\X11 Driver", "/v", "Managed", "/d", "N", "/f"});
    // Waits for the prefix's wineserver to exit, so the registry is on disk before the template is
    // marked ready.
    run({"wineserver", "-w"});
    WriteFile(path + "/ready", version);
    return path;
}

void CopyPrefix(const std::string& from, const std::string& to) {
    // cp -al hard-links every file of the template. Removing "ready" from the copy unlinks only
    // the copy's link.
    const e2e::Saida copy = e2e::Executa({"cp", "-al", from, to});
    if (copy.status != 0) throw std::runtime_error("cp -al: " + copy.texto);
    fs::remove(to + "/ready");
    // Each registry file is read, unlinked and written anew, so the copy has its own inode. If
    // Wine rewrote a shared link in place, the template would change too.
    for (const char* registry : {"system.reg", "user.reg", "userdef.reg"}) {
        const std::string file = to + "/" + registry;
        const std::string content = Read(file);
        fs::remove(file);
        WriteFile(file, content);
    }
}

std::string BuildFolder() {
    const char* given = std::getenv("VELMORA_WINDOWS_BUILD_DIR");
    return given && *given ? std::string(given) : std::string(VELMORA_SOURCE_DIR) + "/build-windows";
}

}   // namespace

// Returns the first thing missing, in this order: the three built programs, the Windows client,
// then Wine. An empty result means the station can run.
std::string WhyNoWindowsBuild() {
    const std::string build = BuildFolder();
    for (const std::string& file :
         {build + "/velmoraMonitorMDFe.exe", build + "/tests/wine/standin.exe", build + "/tests/wine/probe.exe"})
        if (!fs::is_regular_file(file)) return file + " is missing (scripts/windows.sh builds the Windows side)";
    if (std::string why = WhyNoWindowsClient(); !why.empty()) return why;
    if (e2e::Executa({"wine", "--version"}).status != 0) return "wine is not installed";   // only the launcher runs
    return "";
}

// An empty string tells callers such as the fixture's SetUp to skip.
std::string WindowsBuild() { return WhyNoWindowsBuild().empty() ? BuildFolder() : ""; }

// Returns the first control with that id. The pointer refers to this Window's vector and dangles
// once that Window is destroyed.
const Control* Window::ControlById(int id) const {
    for (const Control& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

WineStation::WineStation(const Setup& setup)
    : setup_(setup), database_(TestDatabase::Access::Server), prefix_(dir_.str() + "prefix") {
    const std::string build = WindowsBuild();
    // Throws here when the build cannot run, even though the fixture normally skips before getting
    // this far.
    if (build.empty()) throw std::runtime_error(WhyNoWindowsBuild());
    fs::create_directories(dir_.str() + "home");
    CopyPrefix(TemplatePrefix(screen_.Nome()), prefix_);

    // Drive X: is the server folder.
    fs::create_directories(ServerFolder() + "Dados");
    fs::create_directories(ServerFolder() + setup_.root);
    // Any x: link the template carries is replaced by one to this station's own "srv" folder.
    const std::string x = prefix_ + "/dosdevices/x:";
    fs::remove(x);
    fs::create_directory_symlink(dir_.str() + "srv", x);

    // The program folder, as the ERP's: the monitor, its client, the ERP.
    fs::create_directories(ProgramFolder());
    fs::copy_file(build + "/velmoraMonitorMDFe.exe", ProgramFolder() + "velmoraMonitorMDFe.exe");
    fs::copy_file(WindowsClientLibrary(setup_.client), ProgramFolder() + "fbclient.dll");
    fs::copy_file(build + "/tests/wine/standin.exe", ProgramFolder() + "velmoraEmpresa.exe");
    // Points the program folder's configuration at X:\Dados\velmoraempresa.ini, which is written
    // further down.
    WriteFile(ProgramFolder() + "velmoraempresa.ini", "[IniServidor]\r\nnomearquivo=X:\\Dados\\velmoraempresa.ini\r\n");

    // The printing tool, in the fixed folders.
    fs::create_directories(DriveC() + "unimake/unidanfe");
    fs::create_directories(DriveC() + "unimake/uninfe");
    fs::copy_file(build + "/tests/wine/standin.exe", DriveC() + "unimake/uninfe/unidanfe.exe");

    // The server configuration, in the ERP's code page, names the database
    // on the loopback server.
    const std::string& path = database_.Path();
    // Keeps the trailing slash. For "/a/b/db.fdb" the folder is "/a/b/" and the name written below
    // is "db.fdb".
    std::string folder = path.substr(0, path.find_last_of('/') + 1);
    // The symlink gives the database's folder an accented name, so the path in the configuration
    // carries accents that the server still resolves.
    if (!setup_.databaseFolderAlias.empty()) {
        const std::string alias = dir_.str() + setup_.databaseFolderAlias;
        fs::create_directory_symlink(folder, alias);
        folder = alias + "/";
    }
    // The whole text is converted, so a server or folder name outside Latin-1 makes the
    // constructor throw.
    WriteFile(ServerFolder() + "Dados/velmoraempresa.ini",
              Windows1252("[Database]\r\nServidor=" + setup_.server + "\r\npath=" + folder +
                          "\r\nname=" + path.substr(path.find_last_of('/') + 1) + "\r\n"));
    database_.SetRootFolder("X:\\" + setup_.root + "\\");
    // With `current` true, the copy in the update folder gets the program's own write time, so the
    // update check finds nothing newer.
    PrepareUpdate(true);
}

// MonitorRunning reaps a monitor that has already ended, so only a live one is killed. wineserver
// -k then ends whatever the prefix still runs, bounded by timeout.
WineStation::~WineStation() {
    if (monitor_ > 0 && MonitorRunning()) {
        ::kill(monitor_, SIGKILL);
        ::waitpid(monitor_, nullptr, 0);
    }
    EndErp();
    RunToFile({"timeout", "-k", "5", "60", "wineserver", "-k"}, Environment(), dir_.str() + "wineserver.log");
}

std::string WineStation::ProgramFolder() const { return DriveC() + "Sistema Velmora/"; }

// Ends in "/", so callers append "Retorno/OK/" and similar paths directly.
std::string WineStation::CompanyFolder(const std::string& cnpj) const {
    return ServerFolder() + setup_.root + "/" + cnpj + "/";
}

std::vector<std::string> WineStation::Environment() const {
    auto env = BaseEnvironment(prefix_, screen_.Nome(), dir_.str() + "home");
    // Set even when empty, which replaces any VELMORA_UPDATE_URL the test process carries.
    env.push_back("VELMORA_UPDATE_URL=" + setup_.updateUrl);
    return env;
}

pid_t WineStation::Spawn(const std::vector<std::string>& args, const std::string& folder,
                         const std::string& log) const {
    return SpawnWith(args, Environment(), folder, log);
}

void WineStation::PrepareUpdate(bool current, bool withUpdater) const {
    const std::string update = ServerFolder() + "Update/";
    fs::create_directories(update);
    const std::string updater = update + "velmoraAtualizador.exe";
    fs::remove(updater);
    if (withUpdater) fs::copy_file(WindowsBuild() + "/tests/wine/standin.exe", updater);
    const std::string program = ProgramFolder() + "velmoraMonitorMDFe.exe";
    const std::string copy = update + "velmoraMonitorMDFe.exe";
    fs::copy_file(program, copy, fs::copy_options::overwrite_existing);
    const auto when = fs::last_write_time(program);
    fs::last_write_time(copy, current ? when : when + std::chrono::hours(1));
}

std::string WineStation::UpdaterRecord() const { return Read(ServerFolder() + "Update/velmoraAtualizador.exe.log"); }

// Ending any earlier ERP first keeps at most one running.
void WineStation::StartErp() {
    EndErp();
    erp_ =
        Spawn({"wine", std::string(kProgramFolder) + "\\velmoraEmpresa.exe"}, ProgramFolder(), dir_.str() + "erp.log");
    // The ERP is up once Wine shows it in the process list.
    for (int i = 0; i < 300; ++i) {
        // The check is on the spawned process's /proc command line starting with the Windows
        // program folder. After 300 tries of 50 ms (15 s) it returns silently.
        if (Read("/proc/" + std::to_string(erp_) + "/cmdline").starts_with(kProgramFolder)) return;
        std::this_thread::sleep_for(50ms);
    }
}

void WineStation::EndErp() {
    if (erp_ <= 0) return;
    ::kill(erp_, SIGKILL);
    ::waitpid(erp_, nullptr, 0);
    erp_ = -1;
}

e2e::Saida WineStation::Transmit(const std::string& cnpj, const std::string& scenario) const {
    return e2e::Executa({VELMORA_BINARY_DIR "/tools/transmissor", database_.Location(), cnpj, scenario}, Environment());
}

// monitor_ is the pid of timeout, which caps the run at 900 s and passes the program's exit status
// through.
void WineStation::StartMonitor() {
    // As a user starts it: from its own folder, without arguments.
    monitor_ = Spawn({"timeout", "-k", "10", "900", "wine", std::string(kProgramFolder) + "\\velmoraMonitorMDFe.exe"},
                     ProgramFolder(), dir_.str() + "monitor.log");
    // Clears the cached status, so MonitorRunning polls this new process.
    status_.reset();
}

bool WineStation::MonitorRunning() {
    // Once the status is cached the pid has been reaped and must not be waited on again.
    if (monitor_ <= 0 || status_) return false;
    int status = 0;
    // With WNOHANG, waitpid returns 0 while the process is still running.
    if (::waitpid(monitor_, &status, WNOHANG) == 0) return true;
    // An exit by signal is recorded as 128 plus the signal number, so SIGKILL gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

std::string WineStation::MonitorOutput() const { return Read(dir_.str() + "monitor.log"); }

// Returns the first user profile's log that exists. A missing users folder or log gives an empty
// string, since the error code is ignored.
std::string WineStation::Journal() const {
    const fs::path users = DriveC() + "users";
    std::error_code ignored;
    for (const auto& user : fs::directory_iterator(users, ignored)) {
        const fs::path log = user.path() / "AppData/Local/velmoraMonitorMDFe/monitor.log";
        if (fs::exists(log)) return Read(log.string());
    }
    return "";
}

// Each call runs probe.exe anew. "child" lines attach to the most recent "window" line, and
// `trayIcons` is written only when a "tray" line arrives, so callers preset it.
std::vector<Window> WineStation::Windows(int* trayIcons) const {
    const e2e::Saida s =
        RunToFile({"timeout", "-k", "5", "60", "wine", WindowsBuild() + "/tests/wine/probe.exe", "windows"},
                  Environment(), dir_.str() + "probe.txt");
    std::vector<Window> windows;
    std::istringstream in(s.texto);
    for (std::string line; std::getline(in, line);) {
        // The probe is a Windows program and ends its lines with "\r\n".
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto f = Fields(line);
        if (f.size() >= 6 && f[0] == "window") windows.push_back({f[1], f[2], f[3] == "1", f[4], f[5], {}});
        else if (f.size() >= 5 && f[0] == "child" && !windows.empty())
            windows.back().controls.push_back({std::atoi(f[1].c_str()), f[2], f[3] == "1", f[4]});
        else if (f.size() >= 2 && f[0] == "tray" && trayIcons) *trayIcons = std::atoi(f[1].c_str());
    }
    return windows;
}

// The first visible window of the monitor's main class. It is a copy taken from a fresh listing.
std::optional<Window> WineStation::MainWindow() const {
    for (Window& w : Windows())
        if (w.program == "velmoraMonitorMDFe.exe" && w.cls == "TfrmPrincipal" && w.visible) return w;
    return std::nullopt;
}

// Reads one control per counter row, with ids counting up from kFirstCounterValue. Only digits are
// kept, so "1.234" reads 1234. A missing control or a text without digits gives no result.
std::optional<Contadores> WineStation::Counters() const {
    const auto window = MainWindow();
    if (!window) return std::nullopt;
    Contadores counters;
    for (size_t i = 0; i < std::size(app::kCounterRows); ++i) {
        const Control* value = window->ControlById(kFirstCounterValue + static_cast<int>(i));
        if (!value) return std::nullopt;
        std::string digits;
        for (char c : value->text)
            if (c >= '0' && c <= '9') digits += c;
        if (digits.empty()) return std::nullopt;
        counters.*app::kCounterRows[i].value = std::stoi(digits);
    }
    return counters;
}

// Handles the monitor's visible dialog-class windows. A box counts as a question when it has a No
// button, and its text joins every Static control. Each one is pressed and recorded in boxes_.
void WineStation::AnswerBoxes() {
    for (const Window& w : Windows()) {
        if (w.program != "velmoraMonitorMDFe.exe" || w.cls != "#32770" || !w.visible) continue;
        Box box{w.title, "", w.ControlById(kIdNo) != nullptr};
        for (const Control& c : w.controls)
            if (c.cls == "Static") box.text += c.text;
        RunToFile({"timeout", "-k", "5", "60", "wine", WindowsBuild() + "/tests/wine/probe.exe", "press", w.handle,
                   std::to_string(box.question ? kIdNo : kIdOk)},
                  Environment(), dir_.str() + "probe.txt");
        boxes_.push_back(box);
        // Gone before the next look, so that it is not answered twice.
        for (int i = 0; i < 50; ++i) {
            const auto now = Windows();
            if (std::none_of(now.begin(), now.end(), [&](const Window& o) { return o.handle == w.handle; })) break;
            std::this_thread::sleep_for(100ms);
        }
    }
}

// Builds one record from the "pasta=", "janela=" and "parametros=" lines, closed by "---".
// std::exchange resets the fields for the next record, and a record without its closing line is
// dropped.
std::vector<WineStation::Start> WineStation::Prints() const {
    std::vector<Start> starts;
    std::istringstream in(Read(DriveC() + "unimake/uninfe/unidanfe.exe.log"));
    Start start;
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("pasta=")) start.folder = line.substr(6);
        else if (line.starts_with("janela=")) start.show = line.substr(7);
        else if (line.starts_with("parametros=")) start.parameters = line.substr(11);
        else if (line == "---") starts.push_back(std::exchange(start, {}));
    }
    return starts;
}

}   // namespace velmora::test::wine
