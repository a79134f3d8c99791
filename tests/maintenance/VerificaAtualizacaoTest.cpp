// The update check at start-up, end to end: a real program folder, update
// folder and desktop in a temporary tree, a real embedded ERP database for
// the version bookkeeping, a loopback web server for the download, and a
// scripted updater that writes down the parameters it was given.
#include <chrono>
#include <optional>
#include <vector>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

#include "processors/ProgramEnd.h"
#include "maintenance/Atualizacao.h"
#include "platform/Journal.h"
#include "tests/support/ProgramAt.h"
#include "tests/maintenance/LocalServers.h"
#include "tests/maintenance/ProgramaWindows.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDatabase.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using test::HttpAnswer;
using test::HttpTestServer;

constexpr const char* kDownloadPath = "/update/Atualizacao/velmora%20Empresa/velmoraAtualizador.exe";
constexpr time_t kProgramTime = 1700000000;

// Can write what the user was shown to stderr as well: a death test's child
// can only tell its parent through there.
class EchoingUi : public test::ScriptedUi {
public:
    void ShowMessage(const std::string& title, const std::string& text, Icon icon) override {
        if (echo) std::cerr << "message: " << text << "\n";
        ScriptedUi::ShowMessage(title, text, icon);
    }
    void MostraMensagem(const std::string& text, bool confirm, bool autoClose) override {
        if (echo) std::cerr << "notice(" << confirm << "," << autoClose << "): " << text << "\n";
        ScriptedUi::MostraMensagem(text, confirm, autoClose);
    }
    bool echo = false;
};

// The engine as the update check sees it: the test's session, and a window
// that records what it was shown.
class Motor : public EngineServices {
public:
    Motor(EchoingUi& ui, test::Session& session) : ui_(ui), session_(session) {}
    void ShowMessage(const std::string& title, const std::string& text, Icon icon) override {
        ui_.ShowMessage(title, text, icon);
    }
    bool AskYesNo(const std::string& text) override { return ui_.AskYesNo(text); }
    void Pump() override { ++pumps; }
    void Wait(std::chrono::milliseconds duration) override { ui_.Wait(duration); }
    void MostraArquivo(const std::string& name) override { ui_.MostraArquivo(name); }
    void ShowStatus(const std::string& line) override { ui_.ShowStatus(line); }
    void MostraMensagem(const std::string& text, bool confirm, bool autoClose) override {
        ui_.MostraMensagem(text, confirm, autoClose);
    }
    void ShowFileText(const std::string& title, const std::string& text) override { ui_.ShowFileText(title, text); }
    db::Connection& Connection() override { return session_.connection; }
    db::Transaction& Transaction() override { return session_.transaction; }
    void AtualizaContadores() override {}
    [[noreturn]] void EndProgram() override { throw ProgramEnd(); }
    int pumps = 0;

private:
    EchoingUi& ui_;
    test::Session& session_;
};

void SetWriteTime(const fs::path& path, time_t when) {
    timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class VerificaAtualizacaoTest : public ::testing::Test {
protected:
    VerificaAtualizacaoTest()
        : home_("HOME", dir.str() + "home"), config_("XDG_CONFIG_HOME", dir.str() + "config"),
          // Nothing listens there unless a test puts a server up.
          site_("VELMORA_UPDATE_URL", "http://127.0.0.1:" + std::to_string(test::FreePort())), session(db.Location()),
          m(ui, session) {
        fs::create_directories(dir.path() / "home/Desktop");
    }

    // The running program in "Programa Velmora", the server configuration in
    // "Sistema Velmora/Dados": the update folder is "Sistema Velmora/Update".
    void Install(const std::string& programa = "velmoraMonitorMDFe.exe") {
        const std::string program = dir.Write("Programa Velmora/" + programa, "program, new build");
        SetWriteTime(program, kProgramTime);
        program_.emplace(program);
        const std::string ini = dir.Write("Sistema Velmora/Dados/servidor.ini", "[Database]\n");
        estado = PreparaAtualizacao(db.Location(), ini);
        ASSERT_EQ(estado.updateFolder, dir.str() + "Sistema Velmora/Update");
    }
    static std::string Update(const std::string& name) { return "Sistema Velmora/Update/" + name; }
    // The program's copy in the update folder, `offset` seconds off the
    // running program's write time.
    void PutCopy(time_t offset, const std::string& programa = "velmoraMonitorMDFe.exe") {
        SetWriteTime(dir.Write(Update(programa), "program, some build"), kProgramTime + offset);
    }
    // An updater that writes its arguments, one a line, next to the tree.
    void PutUpdater() {
        const std::string log = dir.str() + "updater-argv";
        const std::string script =
            dir.Write(Update("velmoraAtualizador.exe"),
                      "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + log + ".tmp'\nmv '" + log + ".tmp' '" + log + ".txt'\n");
        fs::permissions(script, fs::perms(0755));
    }
    // Download leftovers in the update folder: every workstation downloads
    // under a name of its own beginning with "oldvelmoraAtualizador.exe".
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        if (!dir.Exists("Sistema Velmora/Update")) return names;
        for (const auto& entry : fs::directory_iterator(dir.path() / "Sistema Velmora/Update"))
            if (entry.path().filename().string().starts_with("oldvelmoraAtualizador.exe"))
                names.push_back(entry.path().filename().string());
        return names;
    }
    bool Bookkept() {
        return db.Value("select count(*) from RDB$RELATION_FIELDS where RDB$RELATION_NAME = 'TAB_PARAMETRO' "
                        "and RDB$FIELD_NAME = 'VERSAO_ERP'") == "1";
    }
    void Check(int modo = 1) { versao = VerificaAtualizacao(m, estado, modo); }

    test::TempDir dir;
    test::ScopedEnv home_, config_, site_;
    test::TestDatabase db;
    test::Session session;
    EchoingUi ui;
    UpdateState estado;
    Motor m;
    VersaoBanco versao;
    std::optional<test::ProgramAt> program_;   // where the program "runs" once installed
};

TEST_F(VerificaAtualizacaoTest, DebugMarkerBlocksTheWholeCheck) {
    Install();
    dir.Write("Programa Velmora/DebugarDelphi.tmp", "");
    PutCopy(-3600);

    Check();

    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Aviso do Sistema");
    EXPECT_EQ(ui.messages[0].text, "O aplicativo velmoraMonitorMDFe.exe não será atualizado. A pasta " + dir.str() +
                                       "Programa Velmora está com o arquivo DebugarDelphi.tmp");
    EXPECT_EQ(ui.messages[0].icon, Icon::Warning);
    EXPECT_TRUE(ui.notices.empty());
    EXPECT_FALSE(Bookkept());
    EXPECT_FALSE(dir.Exists(Update("velmoraAtualizador.exe")));
}

TEST_F(VerificaAtualizacaoTest, MissingUpdaterIsDownloadedIntoANewUpdateFolder) {
    HttpTestServer server([](const std::string& request) {
        return request == std::string("GET ") + kDownloadPath + " HTTP/1.1"
                   ? HttpAnswer{200, test::ProgramaWindows(), {}}
                   : HttpAnswer{404, "", {}};
    });
    test::ScopedEnv site("VELMORA_UPDATE_URL", server.Url());
    Install();
    fs::create_directories(dir.path() / "Sistema Velmora/Update");
    PutCopy(0);
    Check();

    EXPECT_EQ(dir.Read(Update("velmoraAtualizador.exe")), test::ProgramaWindows());
    EXPECT_TRUE(Leftovers().empty());
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(Bookkept());
    EXPECT_EQ(versao.VersaoERP, "Versao Inicial");
}

TEST_F(VerificaAtualizacaoTest, UpdateFolderIsCreatedWhenMissing) {
    Install();
    dir.Write("Programa Velmora/DebugarDelphi.tmp", "");
    Check();
    EXPECT_FALSE(dir.Exists("Sistema Velmora/Update"));   // the marker stops before

    fs::remove(dir.path() / "Programa Velmora/DebugarDelphi.tmp");
    ui.messages.clear();
    EXPECT_THROW(Check(), ProgramEnd);   // nothing to download from
    EXPECT_TRUE(fs::is_directory(dir.path() / "Sistema Velmora/Update"));
}

// Whatever the server answers that is not the whole updater, nothing is put
// in the shared folder for every workstation to start: the program ends
// with its message, and the journal tells why.
TEST_F(VerificaAtualizacaoTest, FailedDownloadEndsTheProgramBeforeTheBookkeeping) {
    struct Case {
        const char* name;
        HttpAnswer answer;
        std::string journal;
    };
    const Case cases[] = {
        {"not found", {404, "not here", {}}, "atualização: download recusado: status HTTP 404"},
        {"a captive portal's page",
         {200, "<html>Bem-vindo à rede do hotel</html>", {}},
         "atualização: download recusado: não é um programa Windows (sem o cabeçalho MZ)"},
        {"an empty body", {200, "", {}}, "atualização: download recusado: resposta vazia"},
        {"a silent server", {200, "", {}, true}, "atualização: download recusado: tempo esgotado ("},
    };
    platform::DownloadOptions limits;   // a silent server is given up on soon
    limits.stalledSeconds = 1;
    limits.totalSeconds = 3;
    SetDownloadLimits(limits);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir journal;
        platform::journal::OpenAt(journal.str());
        HttpTestServer server([&](const std::string&) { return c.answer; });
        test::ScopedEnv site("VELMORA_UPDATE_URL", server.Url());
        ui.messages.clear();
        m.pumps = 0;
        Install();
        PutCopy(0);

        EXPECT_THROW(Check(), ProgramEnd);

        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].title, "Aviso do Sistema");
        EXPECT_EQ(ui.messages[0].text,
                  "Não foi possível baixar o aplicativo para atualização inicial do seu sistema. Tente novamente "
                  "mais tarde ou entre em contato com o suporte técnico da velmora.");
        EXPECT_EQ(ui.messages[0].icon, Icon::None);
        EXPECT_TRUE(Leftovers().empty());
        EXPECT_FALSE(dir.Exists(Update("velmoraAtualizador.exe")));
        EXPECT_FALSE(Bookkept());
        EXPECT_EQ(versao.VersaoERP, "");
        // The window kept answering while the download waited.
        if (c.answer.hang) {
            EXPECT_GT(m.pumps, 0);
        }
        platform::journal::Close();
        const std::string log = journal.Read("monitor.log");
        EXPECT_NE(log.find(c.journal), std::string::npos) << log;
        EXPECT_NE(log.find("atualização: não foi possível baixar velmoraAtualizador.exe"), std::string::npos);
    }
    SetDownloadLimits({});
}

// Workstations that start together all find the updater missing from the
// shared folder and download it at once: the folder ends with one whole
// updater and nothing else.
TEST_F(VerificaAtualizacaoTest, DownloadsRacingIntoTheSharedFolderLeaveOneWholeUpdater) {
    std::string body = test::ProgramaWindows();
    body.resize(256 * 1024, 'u');   // what lies past a program's sections is its own business
    HttpTestServer server([&](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return HttpAnswer{200, body, {}};
    });
    test::ScopedEnv site("VELMORA_UPDATE_URL", server.Url());
    Install();
    fs::create_directories(dir.path() / "Sistema Velmora/Update");
    bool baixou[3] = {};
    std::vector<std::thread> estacoes;
    for (bool& b : baixou) estacoes.emplace_back([&] { b = DownloadUpdater(estado.updateFolder); });
    for (auto& t : estacoes) t.join();
    for (bool b : baixou) EXPECT_TRUE(b);
    EXPECT_EQ(dir.Read(Update("velmoraAtualizador.exe")), body);
    EXPECT_TRUE(Leftovers().empty());

    // A download that fails leaves the folder as it found it.
    fs::remove(dir.path() / Update("velmoraAtualizador.exe"));
    HttpTestServer broken([&](const std::string&) { return HttpAnswer{500, "half", {}}; });
    test::ScopedEnv brokenSite("VELMORA_UPDATE_URL", broken.Url());
    EXPECT_FALSE(DownloadUpdater(estado.updateFolder));
    EXPECT_TRUE(fs::is_empty(dir.path() / "Sistema Velmora/Update"));
}

TEST_F(VerificaAtualizacaoTest, UpdaterCopiedOnTheFirstRunSparesTheDownload) {
    HttpTestServer server([](const std::string&) { return HttpAnswer{200, test::ProgramaWindows(), {}}; });
    test::ScopedEnv site("VELMORA_UPDATE_URL", server.Url());
    Install("velmoraEmpresa.exe");
    dir.Write("Mestre/velmoraAtualizador.exe", "from the master folder");
    dir.Write("Programa Velmora/Exec-velmoraEmpresa.ini", "[configuracao]\npastamestre=" + dir.str() + "Mestre\n");
    fs::create_directories(dir.path() / "Sistema Velmora/Update");
    PutCopy(0, "velmoraEmpresa.exe");

    Check();

    EXPECT_EQ(dir.Read(Update("velmoraAtualizador.exe")), "from the master folder");
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_TRUE(dir.Exists("home/Desktop/Novo velmoraEmpresa.desktop"));
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(VerificaAtualizacaoTest, EndsOrGoesOnWithoutHandingOver) {
    struct Case {
        const char* name;
        int modo;
        std::optional<time_t> copyOffset;   // no copy at all when empty
        bool updaterIsAFolder;              // so that it can be neither found nor fetched
        std::string message;                // with the update folder after it when not empty
    };
    const std::string ending = ".\rO Sistema será finalizado.";
    const Case cases[] = {
        {"equal dates: current", 1, 0, false, ""},
        {"other mode stops after the bookkeeping", 0, std::nullopt, false, ""},
        {"no copy in the update folder", 1, std::nullopt, false,
         "Falha na atualização do aplicativo. Não foi encontrado o arquivo velmoraMonitorMDFe.exe na pasta "},
        {"no updater for a newer copy", 1, 3600, true,
         "Falha na atualização do aplicativo. Não foi encontrado o arquivo velmoraAtualizador.exe na pasta "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir.path() / "Sistema Velmora/Update");
        fs::create_directories(dir.path() / "Sistema Velmora/Update");
        ui.messages.clear();
        ui.notices.clear();
        Install();
        if (c.copyOffset) PutCopy(*c.copyOffset);
        HttpTestServer server([](const std::string&) { return HttpAnswer{200, test::ProgramaWindows(), {}}; });
        test::ScopedEnv site("VELMORA_UPDATE_URL", server.Url());
        if (c.updaterIsAFolder) fs::create_directories(dir.path() / Update("velmoraAtualizador.exe"));
        else PutUpdater();

        if (c.message.empty()) {
            Check(c.modo);
            EXPECT_TRUE(ui.messages.empty());
        } else {
            EXPECT_THROW(Check(c.modo), ProgramEnd);
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].title, "Aviso do Sistema");
            EXPECT_EQ(ui.messages[0].text, c.message + dir.str() + "Sistema Velmora/Update" + ending);
            EXPECT_EQ(ui.messages[0].icon, Icon::Warning);
        }
        EXPECT_TRUE(ui.notices.empty());
        EXPECT_TRUE(Bookkept());
        EXPECT_FALSE(dir.Exists("updater-argv.txt"));
    }
}

// gtest hands the child's stderr to a matcher; this one keeps it.
class KeepText : public ::testing::MatcherInterface<const std::string&> {
public:
    explicit KeepText(std::string* kept) : kept_(kept) {}
    bool MatchAndExplain(const std::string& text, ::testing::MatchResultListener*) const override {
        *kept_ = text;
        return true;
    }
    void DescribeTo(std::ostream* os) const override { *os << "any text"; }

private:
    std::string* kept_;
};

std::string After(const std::string& text, const std::string& label) {
    auto at = text.find(label);
    if (at == std::string::npos) return "";
    at += label.size();
    return text.substr(at, text.find('\n', at) - at);
}

// An updater that cannot be started (here one that may not be executed)
// would otherwise end the monitor at every start on every workstation: the
// current version goes on, and the journal and the state line say why. Run
// in a child of its own, which must come back from the check, so that an
// exit on the way cannot pass for success.
TEST_F(VerificaAtualizacaoTest, AnUpdaterThatCannotStartLeavesTheCurrentVersionRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Install();
    PutCopy(3600);
    PutUpdater();
    fs::permissions(dir.path() / Update("velmoraAtualizador.exe"), fs::perms(0644));

    std::string childErr;
    EXPECT_EXIT(
        {
            std::cerr << "tree: " << dir.str() << "\ndatabase: " << db.Dir().str() << "\n";
            platform::journal::OpenAt(dir.str() + "journal");
            Check();
            platform::journal::Close();
            std::cerr << "check returned\nstatus: " << ui.status << "\nnotices: " << ui.notices.size()
                      << "\nmessages: " << ui.messages.size() << "\nversion: " << versao.VersaoERP << "\n";
            std::_Exit(3);
        },
        ::testing::ExitedWithCode(3), ::testing::MakeMatcher(new KeepText(&childErr)));

    const std::string tree = After(childErr, "tree: ");
    ASSERT_FALSE(tree.empty()) << childErr;
    EXPECT_NE(childErr.find("check returned"), std::string::npos) << childErr;
    EXPECT_EQ(After(childErr, "status: "), "Atualização pendente: não foi possível iniciar velmoraAtualizador.exe");
    EXPECT_EQ(After(childErr, "notices: "), "1");   // the notice came before the try
    EXPECT_EQ(After(childErr, "messages: "), "0");
    EXPECT_EQ(After(childErr, "version: "), "Versao Inicial");
    EXPECT_FALSE(fs::exists(tree + "updater-argv.txt"));
    std::ifstream in(tree + "journal/monitor.log");
    const std::string log{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(log.find("atualização: não foi possível iniciar " + tree +
                       "Sistema Velmora/Update\\velmoraAtualizador.exe; segue a versão atual"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("fim: "), std::string::npos) << log;

    fs::remove_all(tree);
    if (auto database = After(childErr, "database: "); !database.empty()) fs::remove_all(database);
}

class HandOverTest : public VerificaAtualizacaoTest, public ::testing::WithParamInterface<time_t> {};

TEST_P(HandOverTest, ADifferentCopyHandsOverToTheUpdaterAndExitsAtOnce) {
    // The embedded database runs threads: the child starts afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Install();
    PutCopy(GetParam());
    PutUpdater();

    // The child runs this test again in a tree of its own, which it names on
    // stderr and leaves behind: it ends without cleaning anything up.
    std::string childErr;
    EXPECT_EXIT(
        {
            std::cerr << "tree: " << dir.str() << "\ndatabase: " << db.Dir().str() << "\n";
            ui.echo = true;
            Check();
            std::cerr << "check returned\n";
        },
        ::testing::ExitedWithCode(0), ::testing::MakeMatcher(new KeepText(&childErr)));

    const std::string tree = After(childErr, "tree: ");
    ASSERT_FALSE(tree.empty()) << childErr;
    EXPECT_EQ(After(childErr, "notice(0,1): "),
              "AVISO: Existe uma nova versão do aplicativo velmoraMonitorMDFe. A atualização será feita "
              "automaticamente. Aguarde...");
    EXPECT_EQ(childErr.find("message: "), std::string::npos) << childErr;
    EXPECT_EQ(childErr.find("check returned"), std::string::npos);

    // The updater may still be starting when the monitor is gone.
    const fs::path argvFile = tree + "updater-argv.txt";
    for (int i = 0; i < 200 && !fs::exists(argvFile); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(argvFile);
    std::vector<std::string> argv;
    for (std::string line; std::getline(in, line);) argv.push_back(line);
    EXPECT_EQ(argv, (std::vector<std::string>{"@F1", "@M" + tree + "Sistema§Velmora/Update",
                                              "@E" + tree + "Programa§Velmora", "@AvelmoraMonitorMDFe.exe"}));

    fs::remove_all(tree);
    if (auto database = After(childErr, "database: "); !database.empty()) fs::remove_all(database);
}

INSTANTIATE_TEST_SUITE_P(Copies, HandOverTest, ::testing::Values(time_t(-3600), time_t(3600)),
                         [](const auto& info) { return info.param < 0 ? "Older" : "Newer"; });

}   // namespace
}   // namespace velmora
