// The Windows program as a workstation runs it: the real 32-bit
// velmoraMonitorMDFe.exe under Wine, with a real 32-bit Firebird client beside
// it (4.0, and for the day of results 2.5 as well), against the loopback
// Firebird server; the exchange tree on a Wine drive,
// the ERP, printing tool and updater stand-ins Windows programs. After each
// run the files and database rows are held against the transmitter
// stand-in's plan, as for the Linux program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <stdexcept>
#include <tuple>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <thread>

#include "app/common/CounterRows.h"

#include "tests/e2e/wine/WineStation.h"
#include "tests/maintenance/LocalServers.h"
#include "tests/support/TcpRelay.h"
#include "tests/tools/Conferencia.h"

namespace velmora::test {

// How the parameterised tests name a client in their listing.
void PrintTo(WindowsClient client, std::ostream* out) {
    *out << (client == WindowsClient::Firebird256 ? "Firebird 2.5.6" : "Firebird 4.0.6");
}

}   // namespace velmora::test

namespace velmora::test::wine {
namespace {

namespace fs = std::filesystem;
namespace tx = transmissor;
namespace cf = conferencia;
using namespace std::chrono_literals;

constexpr const char* kTitle = "velmora Monitor MDF-e";

// The libraries a PE program imports (its import and delay-import
// directories), as the loader reads them, letter case folded.
std::set<std::string> ImportedLibraries(const std::string& exe) {
    std::ifstream in(exe, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto u16 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(image.at(at))) |
               static_cast<uint32_t>(static_cast<unsigned char>(image.at(at + 1))) << 8;
    };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    const size_t pe = u32(0x3c);
    const size_t sections = u16(pe + 6), optional = pe + 24, optionalSize = u16(pe + 20);
    const bool pe32 = u16(optional) == 0x10b;
    const size_t directories = optional + (pe32 ? 96 : 112);
    auto offsetOf = [&](uint32_t rva) -> size_t {
        for (size_t i = 0; i < sections; ++i) {
            const size_t header = optional + optionalSize + i * 40;
            const uint32_t virtualAddress = u32(header + 12), size = std::max(u32(header + 8), u32(header + 16));
            if (rva >= virtualAddress && rva < virtualAddress + size) return rva - virtualAddress + u32(header + 20);
        }
        throw std::runtime_error("RVA outside every section");
    };
    std::set<std::string> names;
    // Directory 1: imports (20-byte descriptors, name at +12); 13: delayed
    // imports (32-byte descriptors, name at +4).
    for (const auto& [index, size, nameAt] : {std::tuple{1, 20, 12}, std::tuple{13, 32, 4}}) {
        const uint32_t rva = u32(directories + 8 * static_cast<size_t>(index));
        if (rva == 0) continue;
        for (size_t d = offsetOf(rva);; d += static_cast<size_t>(size)) {
            const uint32_t name = u32(d + static_cast<size_t>(nameAt));
            if (name == 0) break;
            std::string text(image.c_str() + offsetOf(name));
            for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            names.insert(text);
        }
    }
    return names;
}

// The loader looks for an imported library in the program's folder first,
// before a line of the program runs, unless it is one of Windows' known
// DLLs: the program imports nothing else (WinHTTP and the common controls
// are loaded at run time from the system folder).
TEST(WindowsProgram, ImportsNothingButTheKnownSystemLibraries) {
    const char* given = std::getenv("VELMORA_WINDOWS_BUILD_DIR");
    const std::string exe =
        (given && *given ? std::string(given) : std::string(VELMORA_SOURCE_DIR) + "/build-windows") +
        "/velmoraMonitorMDFe.exe";
    if (!fs::is_regular_file(exe)) GTEST_SKIP() << exe << " is missing (scripts/windows.sh builds it)";
    const std::set<std::string> known = {"advapi32.dll", "gdi32.dll", "kernel32.dll", "msvcrt.dll",
                                         "ntdll.dll",    "ole32.dll", "shell32.dll",  "user32.dll"};
    const std::set<std::string> imported = ImportedLibraries(exe);
    EXPECT_FALSE(imported.empty());
    for (const std::string& name : imported) EXPECT_TRUE(known.count(name)) << name << " is imported";
}

class WineE2e : public ::testing::Test {
protected:
    void SetUp() override {
        if (FirebirdServer().empty()) GTEST_SKIP() << "VELMORA_FB_SERVER is not set (scripts/firebird-server.sh)";
        if (WindowsBuild().empty()) GTEST_SKIP() << WhyNoWindowsBuild();
    }

    // Start-up done: the main window is on screen.
    static void StartAndWait(WineStation& w) {
        w.StartMonitor();
        ASSERT_TRUE(w.WaitFor([&] { return w.MainWindow() || !w.MonitorRunning(); }, 120s))
            << w.MonitorOutput() << w.Journal();
        ASSERT_TRUE(w.MonitorRunning()) << w.MonitorOutput() << w.Journal();
    }

    static bool Done(const tx::Plano& plan, const std::string& companyFolder) {
        for (const auto& f : plan.arquivos) {
            if (f.destino != tx::Destino::Ok && f.destino != tx::Destino::Erro) continue;
            const char* folder = f.destino == tx::Destino::Ok ? "Retorno/OK/" : "Erro/";
            if (!fs::exists(companyFolder + folder + f.nome) || fs::exists(companyFolder + "Retorno/" + f.nome))
                return false;
        }
        return true;
    }
};

// "<host>:<path>", with accents in the exchange root and in the database's
// folder, as the ERP writes them (Windows-1252): the first cycle makes the
// company's tree under the root read from the database, the window shows
// with its version line and tray icon and no box; the monitor keeps running
// with the ERP of its session, and ends at the tick after the ERP ends.
TEST_F(WineE2e, StartUpReachesTheFirstCycleAndTheMonitorFollowsTheErpOut) {
    WineStation w({.server = FirebirdServer(), .root = "Trocas São João", .databaseFolderAlias = "Base de Dados Ação"});
    const std::string cnpj = "12345678000195";
    w.Database().AddCompany(cnpj);
    w.StartErp();
    StartAndWait(w);
    if (HasFatalFailure()) return;

    int trayIcons = 0;
    w.Windows(&trayIcons);
    EXPECT_EQ(trayIcons, 1);
    const auto window = w.MainWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title, kTitle);
    const Control* version = window->ControlById(101);
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->text.starts_with("Versão: ")) << version->text;
    for (const char* folder : {"Retorno/OK", "Erro", "Enviado/Autorizados"})
        EXPECT_TRUE(fs::is_directory(w.CompanyFolder(cnpj) + folder)) << folder;
    EXPECT_NE(w.Journal().find("pasta raiz de troca: X:\\Trocas São João\\"), std::string::npos) << w.Journal();
    const std::string database = w.Database().Path();
    EXPECT_NE(w.Journal().find("banco " + FirebirdServer() + ":"), std::string::npos) << w.Journal();

    // Ticks go by while the ERP runs.
    w.WaitFor([] { return false; }, 12s);
    EXPECT_TRUE(w.MonitorRunning()) << w.Journal();
    EXPECT_TRUE(w.Boxes().empty()) << w.Boxes().front().text;

    w.EndErp();
    EXPECT_TRUE(w.WaitFor([&] { return !w.MonitorRunning(); }, 30s));
    EXPECT_EQ(w.MonitorStatus(), 0);
    EXPECT_TRUE(w.Boxes().empty());
    EXPECT_NE(w.Journal().find("fim: nenhum programa do ERP em execução"), std::string::npos) << w.Journal();
    int after = -1;
    w.Windows(&after);
    EXPECT_EQ(after, 0);
}

// Every client a workstation may carry talks to the server alike: the day
// of results runs with the Firebird 4.0 client and with the 2.5 one, which
// has only the C API and the legacy authentication.
class WineE2eClient : public WineE2e, public ::testing::WithParamInterface<WindowsClient> {};

std::string ClientName(const ::testing::TestParamInfo<WindowsClient>& info) {
    return info.param == WindowsClient::Firebird256 ? "Firebird256" : "Firebird406";
}

// "<host>/<port>:<path>" (the port of a relay in front of the server), the
// root and the database's folder with accents: a day of results for two
// companies, written by the transmitter while the monitor runs, ends with
// every file and row as planned, the counters on the window, each file sent
// to "Erro" asked about once, and each authorisation printed once, the
// printing tool started hidden in its folder with the fixed parameter text.
// The journal's start-up line names the client the program took.
TEST_P(WineE2eClient, ADayOfResultsForTwoCompanies) {
    TcpRelay relay;
    WineStation w({.server = FirebirdServer() + "/" + std::to_string(relay.Port()),
                   .root = "Trocas São João",
                   .databaseFolderAlias = "Base de Dados Ação",
                   .client = GetParam()});
    const std::vector<std::string> cnpjs = {"12345678000195", "98765432000110"};
    std::vector<tx::Plano> plans;
    Contadores total;
    int questions = 0;
    for (size_t i = 0; i < cnpjs.size(); ++i) {
        tx::Empresa company = cf::CriaEmpresa(w.Database(), cnpjs[i], "dia", 1 + 100 * static_cast<int>(i));
        plans.push_back(tx::MontaPlano("dia", company, cf::MesAtual()));
        for (size_t r = 0; r < std::size(app::kCounterRows); ++r)
            total.*app::kCounterRows[r].value += plans[i].Total().*app::kCounterRows[r].value;
        questions += plans[i].Perguntas();
    }
    w.StartErp();
    StartAndWait(w);
    if (HasFatalFailure()) return;

    for (const std::string& cnpj : cnpjs) {
        const e2e::Saida s = w.Transmit(cnpj, "dia");
        ASSERT_EQ(s.status, 0) << s.texto;
    }
    auto allDone = [&] {
        for (size_t i = 0; i < cnpjs.size(); ++i)
            if (!Done(plans[i], w.CompanyFolder(cnpjs[i]))) return false;
        std::vector<std::string> texts;
        for (const Box& box : w.Boxes()) texts.push_back(box.text);
        return cf::ArquivosPerguntados(texts) >= questions;
    };
    ASSERT_TRUE(w.WaitFor(allDone, 300s)) << w.Journal();
    // One more tick: what stays in the return folder stays, and asks nothing.
    w.WaitFor([] { return false; }, 7s);
    ASSERT_TRUE(w.MonitorRunning()) << w.MonitorOutput();
    EXPECT_NE(w.Journal().find("; cliente C:\\Sistema Velmora\\fbclient.dll"), std::string::npos) << w.Journal();

    for (size_t i = 0; i < cnpjs.size(); ++i) {
        SCOPED_TRACE(cnpjs[i]);
        cf::ConfereArquivos(plans[i], w.CompanyFolder(cnpjs[i]));
        cf::ConfereRegistros(plans[i], w.Database());
    }
    // Each file sent to "\Erro\" offered once, in the one question of the
    // pass that moved it.
    std::vector<std::string> texts;
    for (const Box& box : w.Boxes()) texts.push_back(box.text);
    EXPECT_EQ(cf::ArquivosPerguntados(texts), questions);
    EXPECT_LT(static_cast<int>(w.Boxes().size()), questions);
    for (const Box& box : w.Boxes()) {
        EXPECT_EQ(box.caption, kTitle);
        EXPECT_TRUE(box.question) << box.text;
    }
    const auto counters = w.Counters();
    ASSERT_TRUE(counters);
    EXPECT_EQ(*counters, total) << cf::Contagem(*counters) << " / " << cf::Contagem(total);

    std::multiset<WineStation::Start> expected, printed;
    for (size_t i = 0; i < cnpjs.size(); ++i)
        for (const std::string& key : plans[i].impressoes)
            expected.insert({"c:\\unimake\\unidanfe", "0",
                             "ARQUIVO=\"X:\\Trocas São João\\" + cnpjs[i] + "\\Enviado\\Autorizados\\" +
                                 cf::MesAtual() + "\\MDFe" + key + "-procMDFe.xml\" COPIAS=1 SAIDAERROS=A " +
                                 "CONFIGURACAO=\"" + cnpjs[i] + "\""});
    for (const auto& start : w.Prints()) printed.insert(start);
    EXPECT_EQ(printed.size(), expected.size());
    EXPECT_TRUE(printed == expected) << (w.Prints().empty()
                                             ? std::string("no print")
                                             : w.Prints().front().folder + " | " + w.Prints().front().show + " | " +
                                                   w.Prints().front().parameters);
}

// The updater missing from the update folder: it is downloaded from the
// address given for tests (a server of the test's own), and the newer copy
// in the update folder hands over to it, with the folders it needs.
// A question about a file in "\Erro\" left unanswered on screen does not
// keep the monitor past the ERP, nor past DESCONECTAR: the tick after either
// closes the box and ends the program; the file is in "\Erro\" already.
TEST_F(WineE2e, AQuestionLeftOpenEndsWithTheErpAndWithDesconectar) {
    for (const bool disconnect : {false, true}) {
        SCOPED_TRACE(disconnect ? "DESCONECTAR" : "the ERP ends");
        WineStation w({.server = FirebirdServer()});
        const std::string cnpj = "12345678000195";
        w.Database().AddCompany(cnpj);
        w.StartErp();
        StartAndWait(w);
        if (HasFatalFailure()) return;
        std::ofstream(w.CompanyFolder(cnpj) + "Retorno/MDFe1-eve.err") << "Versão UniNFe|5\r\nfalha\r\n";
        // The question comes and nobody answers it.
        auto asking = [&] {
            for (const Window& window : w.Windows())
                if (window.title == kTitle && window.cls == "#32770") return true;
            return false;
        };
        ASSERT_TRUE(RetryFor(asking, 60s)) << w.Journal();
        if (disconnect) std::ofstream(w.ServerFolder() + "Dados/Conectado.txt") << "DESCONECTAR\r\n";
        else w.EndErp();
        // A bound, not a measure: the tick comes within five seconds.
        EXPECT_TRUE(RetryFor([&] { return !w.MonitorRunning(); }, 60s)) << w.Journal();
        EXPECT_TRUE(fs::exists(w.CompanyFolder(cnpj) + "Erro/MDFe1-eve.err"));
        EXPECT_NE(w.Journal().find("janela(s) de aviso sem resposta: fechadas"), std::string::npos) << w.Journal();
    }
}

// An authorisation on a workstation without the printing tool: applied and
// filed, the MDF-e named in the journal, on the state line and in
// Pendências; once the tool is put in place it is printed, once.
TEST_F(WineE2e, AnAuthorisationWithoutThePrintingToolIsNamedAndPrintedOnceTheToolIsThere) {
    WineStation w({.server = FirebirdServer()});
    const std::string cnpj = "12345678000195";
    const int company = w.Database().AddCompany(cnpj);
    const std::string key = tx::ChaveAcesso(cnpj, 321, 12345678);
    w.Database().AddMdfe(company, key);
    const std::string tool = w.DriveCPath("unimake/uninfe/unidanfe.exe");
    fs::rename(tool, tool + ".fora");
    w.StartErp();
    StartAndWait(w);
    if (HasFatalFailure()) return;
    const std::string folder = w.CompanyFolder(cnpj);
    fs::create_directories(folder + "Enviado/Autorizados/" + cf::MesAtual());
    std::ofstream(folder + "Enviado/Autorizados/" + cf::MesAtual() + "/" + tx::NomeProcMDFe(key))
        << tx::ProcMDFe(key, "941260000000001");
    tx::Processamento p;
    p.chMDFe = key;
    std::ofstream(folder + "Retorno/1-pro-rec.xml") << tx::RetornoProcessamento(p);

    const std::string item = "MDF-e 321 autorizado e não impresso nesta estação: o programa de impressão "
                             "c:\\unimake\\uninfe\\unidanfe.exe não existe nesta estação";
    auto stateLine = [&] {
        const auto window = w.MainWindow();
        const Control* status = window ? window->ControlById(106) : nullptr;
        return status ? status->text : std::string();
    };
    ASSERT_TRUE(w.WaitFor([&] { return stateLine() == item; }, 90s)) << stateLine() << "\n" << w.Journal();
    EXPECT_TRUE(fs::exists(folder + "Retorno/OK/1-pro-rec.xml"));
    EXPECT_NE(w.Journal().find("autorizado e não impresso: o programa de impressão"), std::string::npos);
    EXPECT_NE(w.Journal().find("pendência: Empresa " + cnpj + ": " + item), std::string::npos) << w.Journal();
    EXPECT_TRUE(w.Prints().empty());

    fs::rename(tool + ".fora", tool);
    ASSERT_TRUE(w.WaitFor([&] { return !w.Prints().empty(); }, 90s)) << w.Journal();
    EXPECT_TRUE(w.WaitFor([&] { return stateLine().empty(); }, 30s)) << stateLine();
    w.WaitFor([] { return false; }, 35s);   // one more retry interval: nothing printed twice
    EXPECT_EQ(w.Prints().size(), 1u);
    EXPECT_TRUE(w.Boxes().empty()) << w.Boxes().front().text;
    EXPECT_TRUE(w.MonitorRunning());
}

TEST_F(WineE2e, TheUpdateCheckDownloadsTheUpdaterAndHandsOverToIt) {
    std::ifstream in(WindowsBuild() + "/tests/wine/standin.exe", std::ios::binary);
    const std::string updater((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    HttpTestServer server([&](const std::string& request) {
        if (request.find(" /update/Atualizacao/velmora%20Empresa/velmoraAtualizador.exe ") == std::string::npos)
            return HttpAnswer{404, "", {}};
        return HttpAnswer{200, updater, {}};
    });
    WineStation w({.server = FirebirdServer(), .updateUrl = server.Url()});
    w.PrepareUpdate(false, false);
    w.StartErp();
    w.StartMonitor();
    ASSERT_TRUE(w.WaitFor([&] { return !w.MonitorRunning(); }, 120s)) << w.Journal();
    EXPECT_EQ(w.MonitorStatus(), 0);
    EXPECT_TRUE(w.Boxes().empty());
    EXPECT_EQ(server.Requests().size(), 1u);

    std::string record;
    for (int i = 0; i < 100 && record.empty(); ++i, std::this_thread::sleep_for(100ms)) record = w.UpdaterRecord();
    EXPECT_EQ(record,
              "pasta=" + std::string(WineStation::kProgramFolder) +
                  "\njanela=1\nparametros=@F1 @MX:\\Update @EC:\\Sistema§Velmora @AvelmoraMonitorMDFe.exe\n---\n");
    EXPECT_TRUE(fs::is_regular_file(w.ServerFolder() + "Update/velmoraAtualizador.exe"));
    EXPECT_FALSE(fs::exists(w.ServerFolder() + "Update/oldvelmoraAtualizador.exe"));
}

// The server goes away under a running monitor: the same message and end as
// the Linux program's, and the journal says why, whichever client reports
// the lost connection.
TEST_P(WineE2eClient, TheServerStoppedUnderARunningMonitorEndsItWithTheMessage) {
    TcpRelay relay;
    WineStation w({.server = FirebirdServer() + "/" + std::to_string(relay.Port()), .client = GetParam()});
    w.Database().AddCompany("12345678000195");
    w.StartErp();
    StartAndWait(w);
    if (HasFatalFailure()) return;

    relay.Cut();
    ASSERT_TRUE(w.WaitFor([&] { return !w.MonitorRunning(); }, 60s)) << w.Journal();
    EXPECT_EQ(w.MonitorStatus(), 0);
    ASSERT_EQ(w.Boxes().size(), 1u);
    EXPECT_EQ(w.Boxes()[0].caption, "Aviso do Sistema");
    EXPECT_FALSE(w.Boxes()[0].question);
    EXPECT_TRUE(w.Boxes()[0].text.starts_with("O sistema será finalizado. Erro: ")) << w.Boxes()[0].text;
    EXPECT_NE(w.Journal().find("fim: O sistema será finalizado. Erro: "), std::string::npos) << w.Journal();
}

INSTANTIATE_TEST_SUITE_P(Clients, WineE2eClient,
                         ::testing::Values(WindowsClient::Firebird406, WindowsClient::Firebird256), ClientName);

}   // namespace
}   // namespace velmora::test::wine
