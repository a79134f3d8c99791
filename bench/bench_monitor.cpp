// Benchmarks of the monitor's engine on a real embedded ERP database (forced
// writes on, as Firebird creates databases) and real files.
//
//   bench_monitor            runs every benchmark and prints the table
//   bench_monitor --quick    the same with small numbers (a smoke run)
//
// Each benchmark runs in a child process of its own (this program started
// again with an argument vector), so that one benchmark's caches and memory
// do not colour the next one's figures, and the peak resident memory of the
// drain is that of a monitor that only ever drained. Every figure is set
// against a floor measured in the same run on the same machine: a bare loop
// doing the work that cannot be avoided (the same statements, the same file
// moves, the same folder checks), so the ratios hold from machine to machine.
#include <fcntl.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <thread>
#include <vector>

#include "bench/NullUi.h"
#include "db/Database.h"
#include "monitor/Monitor.h"
#include "monitor/PendingWatch.h"
#include "processors/Pastas.h"
#include "platform/CallCount.h"
#include "platform/FileSystem.h"
#include "platform/Locale.h"
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/posix/UniqueFd.h"
#include "tests/support/ErpEnvironment.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/ThirdParty.h"
#include "tools/transmissor/Documentos.h"

extern char** environ;

namespace velmora::bench {

namespace fs = std::filesystem;
namespace tx = transmissor;

const std::string kCnpj = "12345678000199";
// What a file brought to a busy tick (the tick's calls over an idle tick's)
// before a pass came to list its return folder once for its ten processors
// and a quiet company to cost two looks a tick, counted with strace the same
// way (bench/README.md): a file must cost no more now.
constexpr double kBusyCallsPerFileBefore = 10.01;
// The same for the Windows program, counted by its own file services.
constexpr double kWindowsBusyCallsPerFileBefore = 16.01;

// ------------------------------------------------------------------ helpers

double Seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Noise on a shared machine only ever adds time: the fastest of several
// rounds is the figure.
double Fastest(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// VmRSS / VmHWM of this process, in kB.
long StatusKb(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::strtol(line.c_str() + std::strlen(field) + 1, nullptr, 10);
    return -1;
}

// Lets the next VmHWM reading start from the current resident size.
void ResetPeakRss() {
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
}

// Runs a program with an argument vector and returns what it wrote on its
// standard output; its standard error passes through.
std::string Run(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe failed");
    platform::UniqueFd readEnd(fds[0]), writeEnd(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, readEnd.Get());
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    writeEnd.Close();
    std::string out;
    char buffer[4096];
    ssize_t got;
    while ((got = read(readEnd.Get(), buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(got));
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error(args[0] + " " + (args.size() > 1 ? args[1] : "") + " failed");
    return out;
}

// "key=value" lines of a child's output.
std::map<std::string, std::string> Figures(const std::string& output) {
    std::map<std::string, std::string> figures;
    std::istringstream in(output);
    std::string line;
    while (std::getline(in, line)) {
        size_t eq = line.find('=');
        if (eq != std::string::npos) figures[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return figures;
}

double Number(const std::map<std::string, std::string>& f, const std::string& key) {
    auto it = f.find(key);
    if (it == f.end()) throw std::runtime_error("a benchmark did not report " + key);
    return std::stod(it->second);
}

// ------------------------------------------------------------------ fixtures

std::string Chave(int i) { return tx::ChaveAcesso(kCnpj, i, 10000000 + i); }

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

// A database file in `folder`: the ERP schema, the root folder, `companies`
// emitting companies and `mdfes` MDF-e records of the first one. Forced
// writes are switched on at the end, as the ERP's databases have them.
void Prepare(const std::string& folder, int companies, int mdfes) {
    const std::string path = folder + "ERP.FDB";
    {
        test::TestDatabase scratch;   // builds the schema; copied below
        scratch.Close();
        fs::copy_file(scratch.Path(), path, fs::copy_options::overwrite_existing);
    }
    test::Session session(path);
    auto exec = [&](const std::string& sql) {
        db::Query q(session.connection, "qryPrepara");
        q.SetSQL(sql);
        q.ExecSQL();
    };
    exec("update tab_parametro set NM_CAMINHO_RAIZ_MDFE = " + Quoted(folder + "mdfe/"));
    for (int c = 1; c <= companies; ++c) {
        std::string cnpj = c == 1 ? kCnpj : std::to_string(10000000000000LL + c);
        exec("insert into cad_pessoa (id_pessoa, id_empresa, nm_pessoa, no_cnpj_cpf, st_emitente_mdfe) values (" +
             std::to_string(c) + ", " + (c > 1 ? std::to_string(c - 1) : "null") + ", 'Empresa', " + Quoted(cnpj) +
             ", 'S')");
    }
    for (int i = 1; i <= mdfes; ++i) {
        exec("insert into mov_mdf (id_mdf, id_empresa, NO_DOC_MDF) values (" + std::to_string(i) + ", 1, " +
             std::to_string(i) + ")");
        exec("insert into mov_mdfe (id_mdf, NO_COD_NUMERICO_MDFE, cd_chave_acesso_mdfe) values (" + std::to_string(i) +
             ", " + std::to_string(10000000 + i) + ", " + Quoted("MDFe" + Chave(i)) + ")");
    }
    session.transaction.Commit();
    session.connection.Disconnect();
    fs::create_directories(folder + "mdfe");
    Run({"gfix", "-write", "sync", "-user", test::kDbUser, "-password", test::kDbPassword, path});
}

// The same database for another run, with an exchange tree of its own.
void CopyDatabase(const std::string& from, const std::string& to) {
    fs::copy_file(from + "ERP.FDB", to + "ERP.FDB");
    fs::create_directories(to + "mdfe");
    test::Session session(to + "ERP.FDB");
    db::Query q(session.connection, "qryRaiz");
    q.SetSQL("update tab_parametro set NM_CAMINHO_RAIZ_MDFE = " + Quoted(to + "mdfe/"));
    q.ExecSQL();
    session.transaction.Commit();
    session.connection.Disconnect();
}

// A server running as its own user opens the file only when it may write it.
void HandToServerUser(const std::string& path) {
    const passwd* user = getpwnam("firebird");
    if (!user || chown(path.c_str(), user->pw_uid, user->pw_gid) != 0 || chmod(path.c_str(), 0660) != 0)
        throw std::runtime_error("cannot hand " + path + " to the server's user");
}

// The printing tool the monitor starts for every authorised MDF-e, at its
// fixed Windows path, and its working folder.
const char* const kImpressor = "c:\\unimake\\uninfe\\unidanfe.exe";
const char* const kPastaImpressor = "c:\\unimake\\unidanfe";

// A receipt number and a protocol of its own for result i.
std::string Recibo(int i) { return std::to_string(419000000000000LL + i); }
std::string Protocolo(int i) { return std::to_string(941260000000000LL + i); }

// The month folder of the authorised documents (yyyymm, today).
std::string AnoMes() {
    const auto hoje = platform::Now();
    char texto[16];
    std::snprintf(texto, sizeof texto, "%04d%02d", hoje.year, hoje.month);
    return texto;
}

// A Wine prefix in `folder` whose drive C holds a printing tool that ends at
// once: a shell script, so it is started directly (no wine), detached, as
// the real tool would be through wine.
void PreparaImpressor(const std::string& folder) {
    const fs::path prefixo = fs::path(folder) / "wine";
    fs::create_directories(prefixo / "dosdevices");
    fs::create_directories(prefixo / "drive_c/unimake/uninfe");
    fs::create_directories(prefixo / "drive_c/unimake/unidanfe");
    fs::create_directory_symlink(prefixo / "drive_c", prefixo / "dosdevices/c:");
    const fs::path programa = prefixo / "drive_c/unimake/uninfe/unidanfe.exe";
    std::ofstream(programa) << "#!/bin/sh\nexit 0\n";
    fs::permissions(programa, fs::perms::owner_all);
}

// The monitor of a benchmark: connected, root and company set as a cycle
// sets them.
struct Bancada {
    explicit Bancada(const std::string& folder, const std::string& server = "", const std::string& root = "")
        : raiz(root.empty() ? folder + "mdfe/" : root),
          local((server.empty() ? "" : server + ":") + folder + "ERP.FDB"), m(ui) {
        m.ConectaBanco(local);
        CriaPastas(raiz, kCnpj);
    }
    std::string Retorno() const { return MontaCaminho(FolderKind::Retorno, raiz, kCnpj); }
    std::string Ok() const { return MontaCaminho(FolderKind::RetornoOK, raiz, kCnpj); }

    // N closing results, records present, in the return folder.
    void Drop(int n) const {
        const std::string retorno = Nativo(Retorno());
        for (int i = 1; i <= n; ++i) {
            tx::Evento e;
            e.chMDFe = Chave(i);
            std::ofstream(retorno + tx::NomeEvento(e.chMDFe), std::ios::binary) << tx::RetEventoMDFe(e);
        }
    }
    // N processing results (lot processed, MDF-e authorised), records
    // present. With `idade` their last write is set back that far: a
    // backlog the transmitter wrote while nobody was there.
    void DropProcessamento(int n, std::chrono::seconds idade) const {
        const auto escrito = fs::file_time_type::clock::now() - idade;
        for (int i = 1; i <= n; ++i) {
            tx::Processamento p;
            p.chMDFe = Chave(i);
            p.nRec = Recibo(i);
            p.nProt = Protocolo(i);
            const std::string caminho = Nativo(Retorno() + tx::NomeProcessamento(p.nRec));
            std::ofstream(caminho, std::ios::binary) << tx::RetornoProcessamento(p);
            fs::last_write_time(caminho, escrito);
        }
    }
    // The authorised documents of the N MDF-e, where the printing step
    // looks for them (this month's folder).
    void DropAutorizados(int n) const {
        const std::string pasta = Nativo(MontaCaminho(FolderKind::Autorizados, raiz, kCnpj) + AnoMes() + "\\");
        fs::create_directories(pasta);
        for (int i = 1; i <= n; ++i)
            std::ofstream(pasta + tx::NomeProcMDFe(Chave(i)), std::ios::binary) << tx::ProcMDFe(Chave(i), Protocolo(i));
    }
    void EmptyOk() const {
        for (const auto& entry : fs::directory_iterator(Nativo(Ok()))) fs::remove(entry.path());
    }
    // Also under a Windows-form root: through the Wine drive map.
    static std::string Nativo(const std::string& p) { return platform::ToNative(p); }

    // The backlog drained as the program drains it: the timer's tick on the
    // system's clock (the pass's budget cutting the drain into slices), the
    // next tick five seconds later whenever one left files behind. The ERP
    // runs and Conectado.txt says nothing, so the exit rules let it go on.
    double Drain() {
        test::ErpEnvironment erp(local);
        erp.StartErp();
        ui.realClock = true;
        auto start = std::chrono::steady_clock::now();
        for (;;) {
            m.RunHandler([&] { m.Timer1Timer(); });
            if (platform::ListFiles(Retorno(), "*").empty()) break;
            if (ui.closed) throw std::runtime_error("the monitor ended during the drain");
            std::this_thread::sleep_for(kTick);
        }
        const double t = Seconds(std::chrono::steady_clock::now() - start);
        ui.realClock = false;
        return t;
    }

    // One company pass over the return folder.
    double Pass() {
        auto start = std::chrono::steady_clock::now();
        m.ProcessaPastaRetorno(raiz, Company{{1}, kCnpj});
        return Seconds(std::chrono::steady_clock::now() - start);
    }

    // The floor of a drain: per file the look-up, the update and its
    // " commit retain" the event processor runs, through a session set up
    // as the monitor's, and the same move, through the folders held as a
    // pass holds them.
    double Floor(int n) {
        platform::HeldFolder retorno(Retorno()), ok(Ok());
        test::Session sessao(local);
        db::Query pesquisa(sessao.connection, "qryPesquisa", &sessao.transaction);
        db::Query update(sessao.connection, "qryUpdate", &sessao.transaction);
        auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= n; ++i) {
            const std::string chave = Chave(i);
            pesquisa.Close();
            pesquisa.SetSQL(" select mm.id_mdf, md.cd_chave_acesso_mdfe from mov_mdf mm inner join mov_mdfe md on "
                            "(mm.id_mdf = md.id_mdf) where md.cd_chave_acesso_mdfe = 'MDFe" +
                            chave + "'");
            pesquisa.Open();
            const int32_t id = pesquisa.FieldByName("id_mdf").AsInteger();
            update.Close();
            update.SetSQL(" update mov_mdfe set NO_PROTOCOLO_ENC_MDFE = 941260000000060, DH_PROCESSA_ENC_MDFE = "
                          "'10.12.2026 11:00:05', CD_ST_ENC_MDFE = 135 where id_mdf = " +
                          std::to_string(id));
            update.ExecSQL();
            update.Close();
            update.SetSQL(" commit retain");
            update.ExecSQL();
            const std::string nome = tx::NomeEvento(chave);
            retorno.MoveTo(nome, ok);
        }
        return Seconds(std::chrono::steady_clock::now() - start);
    }

    // The floor of a drain of processing results: per file what the
    // processing result and its printing cannot do without, in the order
    // the monitor does it, through a session set up as the monitor's: the
    // look-up, the protocol update and its " commit retain", the move, the
    // printing step's select, the check that the authorised document is
    // there, and the start of the printing tool.
    double FloorProcessamento(int n) {
        test::Session sessao(local);
        db::Query pesquisa(sessao.connection, "qryPesquisa", &sessao.transaction);
        db::Query update(sessao.connection, "qryUpdate", &sessao.transaction);
        const std::string anoMes = AnoMes();
        const std::string autorizados = MontaCaminho(FolderKind::Autorizados, raiz, kCnpj);
        platform::HeldFolder retorno(Retorno()), ok(Ok());
        int iniciados = 0;
        auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= n; ++i) {
            const std::string nome = tx::NomeProcessamento(Recibo(i));
            pesquisa.Close();
            pesquisa.SetSQL(" select mm.id_mdf, md.cd_chave_acesso_mdfe from mov_mdf mm inner join mov_mdfe md on "
                            "(mm.id_mdf = md.id_mdf) where md.cd_chave_acesso_mdfe = 'MDFe" +
                            Chave(i) + "'");
            pesquisa.Open();
            const int32_t id = pesquisa.FieldByName("id_mdf").AsInteger();
            update.Close();
            update.SetSQL(
                " update mov_mdfe set cd_st_lote_mdfe = 104, NO_PROTOCOLO_MDFE = " + Protocolo(i) +
                ", DH_PROCESSA_MDFE = '10.12.2026 10:16:00', CD_ST_MDFE = 100 where id_mdf = " + std::to_string(id));
            update.ExecSQL();
            update.Close();
            update.SetSQL(" commit retain");
            update.ExecSQL();
            retorno.MoveTo(nome, ok);

            pesquisa.Close();
            pesquisa.SetSQL(" select mm.id_mdf, emp.no_cnpj_cpf, md.cd_chave_acesso_mdfe from mov_mdf mm inner join "
                            "mov_mdfe md on (mm.id_mdf = md.id_mdf) inner join cad_pessoa emp on (emp.id_pessoa = "
                            "mm.id_empresa) where mm.id_mdf = " +
                            std::to_string(id));
            pesquisa.Open();
            const std::string chave = pesquisa.FieldByName("cd_chave_acesso_mdfe").AsString();
            const std::string cnpj = pesquisa.FieldByName("no_cnpj_cpf").AsString();
            const std::string arquivo = autorizados + anoMes + "\\" + chave + "-procMDFe.xml";
            if (!platform::FileExists(arquivo)) throw std::runtime_error(arquivo + " is missing");
            const std::string parametros =
                " ARQUIVO=\"" + arquivo + "\" COPIAS=1 SAIDAERROS=A CONFIGURACAO=\"" + cnpj + "\"";
            if (platform::StartProgram(kImpressor, parametros, kPastaImpressor) > 0) ++iniciados;
        }
        double t = Seconds(std::chrono::steady_clock::now() - start);
        if (iniciados != n) throw std::runtime_error("the printing tool did not start for every file");
        return t;
    }

    std::string raiz;
    std::string local;
    NullUi ui;
    Monitor m;
};

// ------------------------------------------------------------------ children

// Drain of N files, `rounds` times, monitor and floor taking turns in
// alternating order so that neither always meets a warmer disk or a longer
// chain of record versions.
int Drain(const std::string& folder, int n, int rounds) {
    Bancada b(folder);
    std::vector<double> monitor, floor, monitorCpu, floorCpu;
    // A round of each first, not counted: the first drain writes every
    // record for the first time, the later ones rewrite them.
    for (int warm = 0; warm < 2; ++warm) {
        b.Drop(n);
        warm == 0 ? b.Pass() : b.Floor(n);
        b.EmptyOk();
    }
    for (int r = 0; r < rounds; ++r) {
        for (int turn = 0; turn < 2; ++turn) {
            bool monitorTurn = (turn == 0) == (r % 2 == 0);
            b.Drop(n);
            double cpu = ProcessCpuSeconds();
            double t = monitorTurn ? b.Pass() : b.Floor(n);
            cpu = ProcessCpuSeconds() - cpu;
            if (!platform::ListFiles(b.Retorno(), "*").empty()) throw std::runtime_error("the drain left files behind");
            if (platform::ListFiles(b.Ok(), "*").size() != static_cast<size_t>(n))
                throw std::runtime_error("the drain did not file every result");
            b.EmptyOk();
            (monitorTurn ? monitor : floor).push_back(t);
            (monitorTurn ? monitorCpu : floorCpu).push_back(cpu);
            if (std::getenv("VELMORA_BENCH_VERBOSE"))
                std::fprintf(stderr, "round %d %s %.4f s (CPU %.4f s)\n", r, monitorTurn ? "monitor" : "floor", t, cpu);
        }
    }
    std::printf("monitor_s=%.4f\nfloor_s=%.4f\nmonitor_cpu_s=%.4f\nfloor_cpu_s=%.4f\n", Fastest(monitor),
                Fastest(floor), Fastest(monitorCpu), Fastest(floorCpu));
    return 0;
}

// One drain of N files by a monitor that was idle before, through the real
// tick and clock (Bancada::Drain): its time, and the peak resident memory
// over the idle program's. With `floor` the drain is
// the bare loop instead, so the database engine's share of the growth (its
// page cache and lock table, in this process with an embedded engine) can be
// told from the monitor's own.
int Backlog(const std::string& folder, int n, bool floor, const std::string& server) {
    Bancada b(folder, server);
    b.Pass();   // an idle pass: the program as it stands between ticks
    b.Drop(n);
    ResetPeakRss();
    long idle = StatusKb("VmRSS:");
    double cpu = ProcessCpuSeconds();
    double t = floor ? b.Floor(n) : b.Drain();
    cpu = ProcessCpuSeconds() - cpu;
    long peak = StatusKb("VmHWM:");
    if (platform::ListFiles(b.Ok(), "*").size() != static_cast<size_t>(n))
        throw std::runtime_error("the drain did not file every result");
    std::printf("drain_s=%.4f\ncpu_s=%.4f\nidle_kb=%ld\npeak_kb=%ld\n", t, cpu, idle, peak);
    return 0;
}

// The company folders of the exchange tree, sorted.
std::vector<std::string> Companies(const std::string& folder) {
    std::vector<std::string> cnpjs;
    for (const auto& entry : fs::directory_iterator(folder + "mdfe")) cnpjs.push_back(entry.path().filename());
    std::sort(cnpjs.begin(), cnpjs.end());
    return cnpjs;
}

// The floor of an idle tick: one look at each company's return folder (open,
// read, close), which must find nothing.
void LookAtEachReturnFolder(const Bancada& b, const std::vector<std::string>& cnpjs) {
    size_t listed = 0;
    for (const auto& cnpj : cnpjs) listed += platform::ListFiles(b.raiz + cnpj + "\\Retorno\\", "*").size();
    if (listed != 0) throw std::runtime_error("the return folders are not empty");
}

// One tick of the timer: the engine's clock moves on by the interval and the
// cycle runs.
void Tick(Bancada& b) {
    b.ui.MoveClock(kTick);
    b.m.ProcessaEmpresas();
}

// `ticks` cycles over the emitting companies, whose return folders are
// empty, five seconds apart on the engine's clock as the timer runs them,
// once the folders settled, against the floor: the cycle's two statements
// (the root, the companies) through a session set up as the monitor's, and
// one look at each return folder.
int Idle(const std::string& folder, int ticks) {
    Bancada b(folder);
    for (int k = 0; k < kSettlingTicks; ++k) Tick(b);
    const std::vector<std::string> cnpjs = Companies(folder);
    test::Session sessao(b.local);
    auto statements = [&] {
        LeCaminhoRaizMDFe(sessao.connection);
        db::Query empresas(sessao.connection, "qryEmpresa");
        empresas.SetSQL(kCompaniesStatement);
        empresas.Open();
        size_t rows = 0;
        for (; !empresas.Eof(); empresas.Next()) ++rows;
        if (rows != cnpjs.size()) throw std::runtime_error("the companies are not the tree's");
    };
    std::vector<double> cycle, cycleCpu, floor;
    for (int k = 0; k < ticks; ++k) {
        double cpu = ProcessCpuSeconds();
        auto start = std::chrono::steady_clock::now();
        Tick(b);
        cycle.push_back(Seconds(std::chrono::steady_clock::now() - start));
        cycleCpu.push_back(ProcessCpuSeconds() - cpu);

        start = std::chrono::steady_clock::now();
        statements();
        LookAtEachReturnFolder(b, cnpjs);
        floor.push_back(Seconds(std::chrono::steady_clock::now() - start));
    }
    std::printf("companies=%zu\ncycle_s=%.6f\ncycle_cpu_s=%.6f\nfloor_s=%.6f\n", cnpjs.size(), Median(cycle),
                Median(cycleCpu), Median(floor));
    return 0;
}

// What the cycle asks of the share, in calls on the exchange tree
// (platform/CallCount.h): per company and tick over `ticks` idle ticks once
// the folders settled (every periodic look they bring included), against the
// floor, one look at each return folder; then one busy tick, in which `busy`
// closing results (records present) have arrived for the first company.
int Calls(const std::string& folder, int ticks, int busy) {
    Bancada b(folder);
    for (int k = 0; k < kSettlingTicks; ++k) Tick(b);
    const std::vector<std::string> cnpjs = Companies(folder);
    const double companies = static_cast<double>(cnpjs.size());
    uint64_t start = platform::CountedCalls().fileSystem;
    for (int k = 0; k < ticks; ++k) Tick(b);
    const double idle = static_cast<double>(platform::CountedCalls().fileSystem - start) / (companies * ticks);
    start = platform::CountedCalls().fileSystem;
    LookAtEachReturnFolder(b, cnpjs);
    const double floor = static_cast<double>(platform::CountedCalls().fileSystem - start) / companies;

    b.Drop(busy);
    start = platform::CountedCalls().fileSystem;
    Tick(b);
    const uint64_t busyTick = platform::CountedCalls().fileSystem - start;
    if (!platform::ListFiles(b.Retorno(), "*").empty()) throw std::runtime_error("the busy tick left files behind");
    if (platform::ListFiles(b.Ok(), "*").size() != static_cast<size_t>(busy))
        throw std::runtime_error("the busy tick did not file every result");
    std::printf("companies=%zu\nidle_calls=%.3f\nfloor_calls=%.3f\nbusy_files=%d\nbusy_calls=%llu\n", cnpjs.size(),
                idle, floor, busy, static_cast<unsigned long long>(busyTick));
    return 0;
}

// The records' look of "Pendências" over every emitting company and the
// MDF-e records of the database, spread over the companies in every state the
// look tells apart (authorised over the last 90 days, one in a hundred left
// open, one in five hundred a lot received without answer), fastest of
// `rounds`, against the floor: the same statements run bare, their rows
// fetched and nothing made of them.
int Pending(const std::string& folder, int rounds) {
    {
        test::Session session(folder + "ERP.FDB");
        auto exec = [&](const std::string& sql) {
            db::Query q(session.connection, "qryPrepara");
            q.SetSQL(sql);
            q.ExecSQL();
        };
        exec("update mov_mdf set id_empresa = mod(id_mdf, (select count(*) from cad_pessoa)) + 1");
        exec("update mov_mdfe set CD_ST_MDFE = 100, NO_PROTOCOLO_MDFE = 941260000000000 + id_mdf, DH_PROCESSA_MDFE = "
             "dateadd(-mod(id_mdf, 90) day to current_timestamp), NO_PROTOCOLO_ENC_MDFE = case when mod(id_mdf, 100) "
             "= 0 then null else 941270000000000 + id_mdf end");
        exec("update mov_mdfe set CD_ST_MDFE = null, NO_PROTOCOLO_MDFE = null, NO_LOTE_MDFE = id_mdf, "
             "cd_st_recebto_mdfe = 103, dh_recebto_mdfe = dateadd(-mod(id_mdf, 72) hour to current_timestamp) where "
             "mod(id_mdf, 500) = 1");
        session.transaction.Commit();
        session.connection.Disconnect();
    }
    test::Session session(folder + "ERP.FDB");
    const std::vector<Company> companies = LeEmpresas(session.connection);
    const platform::LocalDateTime now = platform::Now();
    std::vector<double> look, bare;
    size_t items = 0, rows = 0;
    for (int r = 0; r < rounds; ++r) {
        auto start = std::chrono::steady_clock::now();
        items = OpenMdfes(session.connection, companies, now).size() +
                LotsWithoutAnswer(session.connection, companies, now).size();
        look.push_back(Seconds(std::chrono::steady_clock::now() - start));

        start = std::chrono::steady_clock::now();
        rows = 0;
        std::vector<std::string> statements = OpenMdfeStatements(companies, now);
        for (std::string& lot : LotStatements(companies, now)) statements.push_back(std::move(lot));
        for (const std::string& statement : statements) {
            db::Query q(session.connection, "qryBare");
            q.SetSQL(statement);
            q.Open();
            for (; !q.Eof(); q.Next()) ++rows;
        }
        bare.push_back(Seconds(std::chrono::steady_clock::now() - start));
    }
    if (items != rows) throw std::runtime_error("the look did not make an item of every row");
    std::printf("companies=%zu\nitems=%zu\nlook_s=%.6f\nbare_s=%.6f\n", companies.size(), items, Fastest(look),
                Fastest(bare));
    return 0;
}

// Drain of N processing results of authorised MDF-e (each printed), aged
// `idade` seconds, `rounds` times, monitor and floor taking turns as in
// Drain. Every round gets its files written (and aged) anew.
int Processing(const std::string& folder, int n, int rounds, int idade) {
    PreparaImpressor(folder);
    test::ScopedEnv prefixo("WINEPREFIX", folder + "wine");
    Bancada b(folder);
    b.DropAutorizados(n);
    std::vector<double> monitor, floor, monitorCpu, floorCpu;
    auto round = [&](bool monitorTurn) {
        b.DropProcessamento(n, std::chrono::seconds(idade));
        const int32_t autorizadas = b.m.counters().iMDFeAutorizada;
        double cpu = ProcessCpuSeconds();
        double t = monitorTurn ? b.Pass() : b.FloorProcessamento(n);
        cpu = ProcessCpuSeconds() - cpu;
        if (!platform::ListFiles(b.Retorno(), "*").empty()) throw std::runtime_error("the drain left files behind");
        if (platform::ListFiles(b.Ok(), "*").size() != static_cast<size_t>(n))
            throw std::runtime_error("the drain did not file every result");
        b.EmptyOk();
        if (b.m.counters().iMDFeAutorizada - autorizadas != (monitorTurn ? n : 0))
            throw std::runtime_error("the monitor did not count every authorisation");
        return std::make_pair(t, cpu);
    };
    round(true);   // not counted: the first drain writes every record for the first time
    round(false);
    for (int r = 0; r < rounds; ++r) {
        for (int turn = 0; turn < 2; ++turn) {
            bool monitorTurn = (turn == 0) == (r % 2 == 0);
            auto [t, cpu] = round(monitorTurn);
            (monitorTurn ? monitor : floor).push_back(t);
            (monitorTurn ? monitorCpu : floorCpu).push_back(cpu);
            if (std::getenv("VELMORA_BENCH_VERBOSE"))
                std::fprintf(stderr, "processing round %d %s %.4f s (CPU %.4f s)\n", r,
                             monitorTurn ? "monitor" : "floor", t, cpu);
        }
    }
    std::printf("monitor_s=%.4f\nfloor_s=%.4f\nmonitor_cpu_s=%.4f\nfloor_cpu_s=%.4f\n", Fastest(monitor),
                Fastest(floor), Fastest(monitorCpu), Fastest(floorCpu));
    return 0;
}

// Drain of N closing results under the ERP's usual Windows-form root
// "C:\MDFe\" (drive C through a Wine drive map) into a Retorno\OK\ that
// holds nothing and into one that holds `history` results of earlier years,
// `rounds` times each, taking turns. The two OK folders take turns in place:
// the one not in use waits beside the tree, and the drained files leave it
// again after each round, so the history stays at `history` files.
int History(const std::string& folder, int n, int history, int rounds) {
    const fs::path prefixo = fs::path(folder) / "wine";
    fs::create_directories(prefixo / "dosdevices");
    fs::create_directories(prefixo / "drive_c/MDFe");   // the root is the ERP's to make
    fs::create_directory_symlink(prefixo / "drive_c", prefixo / "dosdevices/c:");
    test::ScopedEnv wine("WINEPREFIX", prefixo.string());
    Bancada b(folder, "", "C:\\MDFe\\");
    const fs::path ok = fs::path(Bancada::Nativo(b.Ok())).parent_path();
    if (!fs::is_directory(ok)) throw std::runtime_error(ok.string() + " was not made");
    const fs::path cheio = prefixo / "drive_c/OK-historico", vazio = prefixo / "drive_c/OK-vazio";
    fs::create_directory(cheio);
    for (int i = 1; i <= history; ++i) std::ofstream(cheio / tx::NomeEvento(Chave(n + i)));
    fs::rename(ok, vazio);

    auto round = [&](bool comHistorico) {
        const fs::path& parada = comHistorico ? cheio : vazio;
        b.Drop(n);
        fs::rename(parada, ok);
        double cpu = ProcessCpuSeconds();
        double t = b.Pass();
        cpu = ProcessCpuSeconds() - cpu;
        if (!platform::ListFiles(b.Retorno(), "*").empty()) throw std::runtime_error("the drain left files behind");
        for (int i = 1; i <= n; ++i)
            if (!fs::remove(ok / tx::NomeEvento(Chave(i))))
                throw std::runtime_error("the drain did not file every result");
        if (platform::ListFiles(b.Ok(), "*").size() != static_cast<size_t>(comHistorico ? history : 0))
            throw std::runtime_error("the history changed");
        fs::rename(ok, parada);
        if (std::getenv("VELMORA_BENCH_VERBOSE"))
            std::fprintf(stderr, "history round %s %.4f s (CPU %.4f s)\n", comHistorico ? "full" : "empty", t, cpu);
        return std::make_pair(t, cpu);
    };
    round(false);   // not counted: the first drain writes every record for the first time
    std::vector<double> vazia, cheia, vaziaCpu, cheiaCpu;
    for (int r = 0; r < rounds; ++r) {
        for (int turn = 0; turn < 2; ++turn) {
            const bool comHistorico = (turn == 0) == (r % 2 == 0);
            auto [t, cpu] = round(comHistorico);
            (comHistorico ? cheia : vazia).push_back(t);
            (comHistorico ? cheiaCpu : vaziaCpu).push_back(cpu);
        }
    }
    std::printf("empty_s=%.4f\nfull_s=%.4f\nempty_cpu_s=%.4f\nfull_cpu_s=%.4f\n", Fastest(vazia), Fastest(cheia),
                Fastest(vaziaCpu), Fastest(cheiaCpu));
    return 0;
}

// ------------------------------------------------------------------ the Windows program

// The real 32-bit clients the Windows rows run with, each a row of its own.
struct WindowsClientRow {
    test::WindowsClient client;
    const char* name;   // as the subcommand and the row take it
};
constexpr WindowsClientRow kWindowsClients[] = {{test::WindowsClient::Firebird406, "4.0.6"},
                                                {test::WindowsClient::Firebird256, "2.5.6"}};

test::WindowsClient WindowsClientNamed(const std::string& name) {
    for (const WindowsClientRow& row : kWindowsClients)
        if (name == row.name) return row.client;
    throw std::runtime_error("no Windows client " + name);
}

// The Windows build's count program (VELMORA_WINDOWS_BUILD_DIR, or the
// tree's build-windows/, target bench_calls), with the Windows client the
// tests use and Wine: "" when one is missing, and the row is left out.
std::string WindowsCounter(test::WindowsClient client = test::WindowsClient::Firebird406) {
    const char* given = std::getenv("VELMORA_WINDOWS_BUILD_DIR");
    const std::string build = given && *given ? given : std::string(VELMORA_SOURCE_DIR) + "/build-windows";
    const std::string counter = build + "/bench/bench_calls.exe";
    if (!fs::is_regular_file(counter) || !test::WhyNoWindowsClient(client).empty()) return "";
    try {
        Run({"wine", "--version"});   // Wine is there and starts
        return counter;
    } catch (const std::runtime_error&) {
        return "";
    }
}

// The Windows path of a Linux one, through Wine's drive Z:, which shows the
// whole Linux tree.
std::string ThroughDriveZ(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return "Z:" + path;
}

// Runs a program with `env` added to ours and its output in `output` (a
// file: Wine's lasting processes would hold a pipe open); its exit status.
int RunWithOutput(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const std::string& output) {
    std::vector<std::string> merged = env;
    for (char** e = environ; *e; ++e) merged.emplace_back(*e);
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : merged) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (output + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("cannot start " + args[0] + ": " + std::strerror(rc));
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Rows 3b and 3c for the Windows program: its count program under Wine, in a
// prefix of its own, against the database of `folder` on the loopback server
// (VELMORA_FB_SERVER), with the exchange root through drive Z: and `busy`
// closing results waiting outside the tree for the busy tick.
int WindowsCalls(const std::string& folder, int ticks, int busy, test::WindowsClient client) {
    const std::string counter = WindowsCounter(client);
    const char* server = std::getenv("VELMORA_FB_SERVER");
    if (counter.empty() || !server) throw std::runtime_error("no Windows build, Windows client, Wine or server");
    {
        test::Session session(folder + "ERP.FDB");
        db::Query q(session.connection, "qryRaiz");
        q.SetSQL("update tab_parametro set NM_CAMINHO_RAIZ_MDFE = " + Quoted(ThroughDriveZ(folder + "mdfe/")));
        q.ExecSQL();
        session.transaction.Commit();
        session.connection.Disconnect();
    }
    HandToServerUser(folder + "ERP.FDB");
    const std::string waiting = folder + "busy/";
    fs::create_directories(waiting);
    for (int i = 1; i <= busy; ++i) {
        tx::Evento e;
        e.chMDFe = Chave(i);
        std::ofstream(waiting + tx::NomeEvento(e.chMDFe), std::ios::binary) << tx::RetEventoMDFe(e);
    }
    const std::string program = folder + "program/";
    fs::create_directories(program);
    fs::create_directories(folder + "home");
    fs::copy_file(counter, program + "bench_calls.exe");
    fs::copy_file(test::WindowsClientLibrary(client), program + "fbclient.dll");
    const std::vector<std::string> env = {"WINEPREFIX=" + folder + "prefix", "WINEDEBUG=-all",
                                          "WINEDLLOVERRIDES=mscoree,mshtml=;winemenubuilder.exe=d",
                                          "HOME=" + folder + "home"};
    const std::string output = folder + "bench_calls.out";
    const int status = RunWithOutput({"timeout", "-k", "10", "900", "wine", program + "bench_calls.exe",
                                      std::string(server) + ":" + folder + "ERP.FDB", ThroughDriveZ(folder + "mdfe/"),
                                      std::to_string(ticks), ThroughDriveZ(waiting)},
                                     env, output);
    RunWithOutput({"timeout", "-k", "10", "60", "wineserver", "-k"}, env, folder + "wineserver.out");
    std::ifstream in(output), errors(output + ".err");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (status != 0) {
        const std::string why((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
        throw std::runtime_error("bench_calls.exe under Wine failed: " + why);
    }
    std::printf("%s", text.c_str());
    return 0;
}

// ------------------------------------------------------------------ driver

std::string Machine() {
    std::string cpu = "?";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.rfind("model name", 0) == 0) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    utsname u{};
    uname(&u);
    struct statfs tmp {};
    statfs(fs::temp_directory_path().c_str(), &tmp);
    char text[512];
    std::snprintf(text, sizeof text, "%s, %ld cores, %ld MB RAM, %s %s, temp folder on fs type 0x%lx", cpu.c_str(),
                  sysconf(_SC_NPROCESSORS_ONLN),
                  static_cast<long>(sysconf(_SC_PHYS_PAGES) / 1024 * sysconf(_SC_PAGE_SIZE) / 1024), u.sysname,
                  u.release, static_cast<unsigned long>(tmp.f_type));
    return text;
}

int Driver(const std::string& self, bool quick) {
    const int small = quick ? 100 : 1000;
    const int processing = quick ? 100 : 500;
    const int large = quick ? 1000 : 10000;
    const int rounds = quick ? 1 : 7;
    const int companies = quick ? 20 : 200;
    const int ticks = quick ? 3 : 15;
    // Ten minutes of the timer: every periodic look of a quiet company falls
    // into the window as often as it comes.
    const int countedTicks = quick ? 24 : 120;
    const int history = quick ? 10000 : 100000;

    std::printf("Machine: %s\n\n", Machine().c_str());
    std::fflush(stdout);

    test::TempDir work;
    auto sub = [&](const std::string& name) {
        fs::create_directories(work.path() / name);
        return (work.path() / name).string() + "/";
    };
    const std::string dSmall = sub("small"), dLarge = sub("large"), dIdle = sub("idle"), dProc = sub("processing"),
                      dHist = sub("history"), dCalls = sub("calls");
    Run({self, "prepare", dSmall, "1", std::to_string(small)});
    Run({self, "prepare", dLarge, "1", std::to_string(large)});
    int copies = 0;
    // Every drain below but the first starts from a fresh copy of its
    // database, as an idle monitor meets a backlog.
    auto fresh = [&](const std::string& from) {
        const std::string to = sub("copy" + std::to_string(++copies));
        CopyDatabase(from, to);
        return to;
    };
    auto drain = Figures(Run({self, "drain", fresh(dSmall), std::to_string(small), std::to_string(rounds)}));
    // Backlog growth: first drains of a fresh backlog, the fastest of a few.
    std::vector<double> firstSmall, firstLarge;
    for (int i = 0; i < 3; ++i)
        firstSmall.push_back(Number(Figures(Run({self, "backlog", fresh(dSmall), std::to_string(small)})), "drain_s"));
    std::map<std::string, std::string> backlog;
    for (int i = 0; i < (quick ? 1 : 2); ++i) {
        auto figures = Figures(Run({self, "backlog", fresh(dLarge), std::to_string(large)}));
        firstLarge.push_back(Number(figures, "drain_s"));
        if (backlog.empty() || Number(figures, "peak_kb") - Number(figures, "idle_kb") >
                                   Number(backlog, "peak_kb") - Number(backlog, "idle_kb"))
            backlog = figures;   // the larger growth of the two counts
    }
    auto backlogFloor = Figures(Run({self, "backlog", fresh(dLarge), std::to_string(large), "floor"}));
    // The ERP's usual setting, the database on a server: the engine's cache
    // is then the server's, and what grows here is the monitor's own.
    std::map<std::string, std::string> backlogServer;
    if (const char* server = std::getenv("VELMORA_FB_SERVER")) {
        const std::string copy = fresh(dLarge);
        HandToServerUser(copy + "ERP.FDB");
        backlogServer = Figures(Run({self, "backlog", copy, std::to_string(large), "server", server}));
    }
    Run({self, "prepare", dIdle, std::to_string(companies), "0"});
    auto idle = Figures(Run({self, "idle", dIdle, std::to_string(ticks)}));
    Run({self, "prepare", dCalls, std::to_string(companies), std::to_string(small)});
    auto calls = Figures(Run({self, "calls", dCalls, std::to_string(countedTicks), std::to_string(small)}));
    // The same counts for the Windows program, under Wine.
    // With each real client: the C API costs the same calls whichever it is.
    std::vector<std::pair<const char*, std::map<std::string, std::string>>> windowsCalls;
    for (const WindowsClientRow& row : kWindowsClients) {
        if (!std::getenv("VELMORA_FB_SERVER") || WindowsCounter(row.client).empty()) continue;
        const std::string dWindows = sub(std::string("windows-") + row.name);
        Run({self, "prepare", dWindows, std::to_string(companies), std::to_string(small)});
        windowsCalls.emplace_back(row.name, Figures(Run({self, "windows", dWindows, std::to_string(countedTicks),
                                                         std::to_string(small), row.name})));
    }
    // Pendências: the records' look over the companies of the idle tick and
    // a large backlog's MDF-e records.
    const std::string dPend = sub("pending");
    Run({self, "prepare", dPend, std::to_string(companies), std::to_string(large)});
    auto pending = Figures(Run({self, "pending", dPend, std::to_string(quick ? 1 : 5)}));
    // A backlog of authorisations, written two minutes before the monitor
    // meets it (the files of a weekend, or of a monitor that was closed).
    Run({self, "prepare", dProc, "1", std::to_string(processing)});
    auto proc = Figures(Run({self, "processing", dProc, std::to_string(processing), std::to_string(rounds), "120"}));
    // A return folder whose OK\ was never emptied: years of handled results.
    Run({self, "prepare", dHist, "1", std::to_string(small)});
    auto hist = Figures(
        Run({self, "history", dHist, std::to_string(small), std::to_string(history), std::to_string(quick ? 1 : 3)}));

    const double tSmall = Number(drain, "monitor_s"), fSmall = Number(drain, "floor_s");
    const double tFirstSmall = Fastest(firstSmall), tLarge = Fastest(firstLarge);
    const double growthMb = (Number(backlog, "peak_kb") - Number(backlog, "idle_kb")) / 1024.0;
    const double floorGrowthMb = (Number(backlogFloor, "peak_kb") - Number(backlogFloor, "idle_kb")) / 1024.0;
    const double tick = Number(idle, "cycle_s"), tickFloor = Number(idle, "floor_s");

    auto verdict = [](bool ok) { return ok ? "met" : "MISSED"; };
    std::printf("| # | Benchmark | Measured | Floor / reference | Ratio | Target | |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    std::printf("| 1 | Drain, %d closing results, one pass | %.2f s (%.2f ms/file, CPU %.2f s) | %.2f s bare "
                "statements + moves (CPU %.2f s) | %.3f (CPU %.3f) | <= 1.25 | %s |\n",
                small, tSmall, tSmall * 1000 / small, Number(drain, "monitor_cpu_s"), fSmall,
                Number(drain, "floor_cpu_s"), tSmall / fSmall,
                Number(drain, "monitor_cpu_s") / Number(drain, "floor_cpu_s"), verdict(tSmall / fSmall <= 1.25));
    std::printf("| 2 | Backlog growth, first drain of %d through the real tick and clock | %.2f s (%.2f ms/file, CPU "
                "%.2f s) | first drain of %d: %.2f s | %.2f | <= 12 | %s |\n",
                large, tLarge, tLarge * 1000 / large, Number(backlog, "cpu_s"), small, tFirstSmall,
                tLarge / tFirstSmall, verdict(tLarge / tFirstSmall <= 12));
    std::printf("| 3 | Idle tick, %s companies, empty return folders | %.2f ms (CPU %.2f ms) | %.2f ms the two "
                "statements + one look at each return folder | %.3f | <= 1.5 | %s |\n",
                idle["companies"].c_str(), tick * 1000, Number(idle, "cycle_cpu_s") * 1000, tickFloor * 1000,
                tick / tickFloor, verdict(tick / tickFloor <= 1.5));
    const double idleCalls = Number(calls, "idle_calls"), floorCalls = Number(calls, "floor_calls");
    std::printf("| 3b | Calls on the exchange tree per company and idle tick, %s companies, %d ticks 5 s apart | %.2f "
                "calls | one look at the return folder: %.2f calls | %.3f | <= 8 calls | %s |\n",
                calls["companies"].c_str(), countedTicks, idleCalls, floorCalls, idleCalls / floorCalls,
                verdict(idleCalls <= 8));
    const double busyCalls = Number(calls, "busy_calls"), busyFiles = Number(calls, "busy_files");
    const double idleTickCalls = idleCalls * Number(calls, "companies");
    const double perFile = (busyCalls - idleTickCalls) / busyFiles;
    std::printf("| 3c | Calls of a busy tick, %.0f closing results arriving for one of %s companies | %.0f calls, "
                "%.2f a file | an idle tick: %.0f calls | | <= %.2f a file | %s |\n",
                busyFiles, calls["companies"].c_str(), busyCalls, perFile, idleTickCalls, kBusyCallsPerFileBefore,
                verdict(perFile <= kBusyCallsPerFileBefore));
    for (const auto& [client, figures] : windowsCalls) {
        const double wIdle = Number(figures, "idle_calls"), wFloor = Number(figures, "floor_calls");
        std::printf(
            "| 3b-w | The same, the Windows program under Wine, Firebird %s client | %.2f calls | one look at the "
            "return folder: %.2f calls | %.3f | <= 8 calls | %s |\n",
            client, wIdle, wFloor, wIdle / wFloor, verdict(wIdle <= 8));
        const double wBusy = Number(figures, "busy_calls"), wFiles = Number(figures, "busy_files");
        const double wIdleTick = wIdle * Number(figures, "companies");
        const double wPerFile = (wBusy - wIdleTick) / wFiles;
        std::printf("| 3c-w | The same, the Windows program under Wine, Firebird %s client | %.0f calls, %.2f a file | "
                    "an idle tick: %.0f calls | | <= %.2f a file | %s |\n",
                    client, wBusy, wPerFile, wIdleTick, kWindowsBusyCallsPerFileBefore,
                    verdict(wPerFile <= kWindowsBusyCallsPerFileBefore));
    }
    std::printf("| 4 | Peak RSS, drain of %d over the idle program | +%.2f MB (idle %.1f MB, peak %.1f MB) | bare "
                "statements + moves: +%.2f MB (the embedded engine's cache) | monitor's own +%.2f MB | < 5 MB | %s |\n",
                large, growthMb, Number(backlog, "idle_kb") / 1024, Number(backlog, "peak_kb") / 1024, floorGrowthMb,
                growthMb - floorGrowthMb, verdict(growthMb < 5));
    if (!backlogServer.empty()) {
        const double serverGrowthMb = (Number(backlogServer, "peak_kb") - Number(backlogServer, "idle_kb")) / 1024.0;
        std::printf("| 4b | The same with the database on the loopback server | +%.2f MB (idle %.1f MB, peak %.1f MB; "
                    "drain %.2f s) | | | < 5 MB | %s |\n",
                    serverGrowthMb, Number(backlogServer, "idle_kb") / 1024, Number(backlogServer, "peak_kb") / 1024,
                    Number(backlogServer, "drain_s"), verdict(serverGrowthMb < 5));
    }
    const double tProc = Number(proc, "monitor_s"), fProc = Number(proc, "floor_s");
    std::printf(
        "| 5 | Drain, %d processing results (authorised, printed), written 2 min before | %.2f s (%.2f ms/file, "
        "CPU %.2f s) | %.2f s bare statements + moves + tool starts (CPU %.2f s) | %.3f (CPU %.3f) | <= 1.5 "
        "| %s |\n",
        processing, tProc, tProc * 1000 / processing, Number(proc, "monitor_cpu_s"), fProc, Number(proc, "floor_cpu_s"),
        tProc / fProc, Number(proc, "monitor_cpu_s") / Number(proc, "floor_cpu_s"), verdict(tProc / fProc <= 1.5));
    const double tFull = Number(hist, "full_s"), tEmpty = Number(hist, "empty_s");
    std::printf("| 6 | Drain, %d closing results under C:\\MDFe\\ into a Retorno\\OK\\ holding %d files | %.2f s "
                "(%.2f ms/file, CPU %.2f s) | into an empty OK\\: %.2f s (%.2f ms/file, CPU %.2f s) | %.3f (CPU %.3f) "
                "| <= 1.2 | %s |\n",
                small, history, tFull, tFull * 1000 / small, Number(hist, "full_cpu_s"), tEmpty, tEmpty * 1000 / small,
                Number(hist, "empty_cpu_s"), tFull / tEmpty, Number(hist, "full_cpu_s") / Number(hist, "empty_cpu_s"),
                verdict(tFull / tEmpty <= 1.2));
    const double tLook = Number(pending, "look_s"), tBare = Number(pending, "bare_s");
    std::printf("| 7 | Pendências, the records' look over %s companies and %d MDF-e (%s items) | %.2f ms | %.2f ms the "
                "same statements, rows fetched bare | %.3f | <= 1.5 | %s |\n",
                pending["companies"].c_str(), large, pending["items"].c_str(), tLook * 1000, tBare * 1000,
                tLook / tBare, verdict(tLook / tBare <= 1.5));
    return 0;
}

}   // namespace velmora::bench

int main(int argc, char** argv) {
    using namespace velmora::bench;
    try {
        std::vector<std::string> a(argv, argv + argc);
        if (argc == 1 || (argc == 2 && a[1] == "--quick")) return Driver(a[0], argc == 2);
        if (a[1] == "prepare" && argc == 5) {
            Prepare(a[2], std::stoi(a[3]), std::stoi(a[4]));
            return 0;
        }
        if (a[1] == "drain" && argc == 5) return Drain(a[2], std::stoi(a[3]), std::stoi(a[4]));
        if (a[1] == "backlog" && argc == 4) return Backlog(a[2], std::stoi(a[3]), false, "");
        if (a[1] == "backlog" && argc == 5 && a[4] == "floor") return Backlog(a[2], std::stoi(a[3]), true, "");
        if (a[1] == "backlog" && argc == 6 && a[4] == "server") return Backlog(a[2], std::stoi(a[3]), false, a[5]);
        if (a[1] == "idle" && argc == 4) return Idle(a[2], std::stoi(a[3]));
        if (a[1] == "pending" && argc == 4) return Pending(a[2], std::stoi(a[3]));
        if (a[1] == "calls" && argc == 5) return Calls(a[2], std::stoi(a[3]), std::stoi(a[4]));
        if (a[1] == "windows" && argc == 6)
            return WindowsCalls(a[2], std::stoi(a[3]), std::stoi(a[4]), WindowsClientNamed(a[5]));
        if (a[1] == "history" && argc == 6) return History(a[2], std::stoi(a[3]), std::stoi(a[4]), std::stoi(a[5]));
        if (a[1] == "processing" && argc == 6)
            return Processing(a[2], std::stoi(a[3]), std::stoi(a[4]), std::stoi(a[5]));
        std::fprintf(stderr, "usage: %s [--quick]\n", argv[0]);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argv[0], e.what());
        return 1;
    }
}
