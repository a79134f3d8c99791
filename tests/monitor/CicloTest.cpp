// The monitoring cycle and the tick: which companies are processed, the
// folder tree, the tick's error handling and exit check, and the rule that
// cycles never nest and the session is never closed under a running cycle.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "monitor/Monitor.h"
#include "platform/Journal.h"
#include "processors/Pastas.h"
#include "tests/support/Engine.h"
#include "tests/support/ErpEnvironment.h"
#include "tools/transmissor/Documentos.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace tx = transmissor;

class Cycle : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        env = std::make_unique<test::ErpEnvironment>(db.Location());
    }
    void TearDown() override {
        test::EngineTest::TearDown();
        env.reset();
    }
    // A fresh monitor with an open session (the previous one may have ended).
    void NewMonitor() {
        m = std::make_unique<Monitor>(ui);
        m->ConectaBanco(db.Location());
        ui.closed = 0;
        ui.messages.clear();
    }
    void Tick() {
        m->RunHandler([&] { m->Timer1Timer(); });
    }
    bool Tree(const std::string& cnpj) { return fs::is_directory(Folder(cnpj, "Retorno/OK")); }

    std::unique_ptr<test::ErpEnvironment> env;
};

TEST_F(Cycle, OnlyEmittingCompaniesWithACnpjAreProcessed) {
    db.AddCompany("11111111000111", "S");
    db.AddCompany("22222222000122", "N");
    db.AddCompany("33333333000133", "s");
    db.Exec(
        "insert into cad_pessoa (id_pessoa, id_empresa, no_cnpj_cpf, st_emitente_mdfe) values (900, 900, null, 'S')");
    db.AddCompany("44444444000144", "S");
    // cad_pessoa.id_empresa is not what names the company's records: a
    // company whose column is null, or names another company, is processed
    // like any other.
    db.Exec("insert into cad_pessoa (id_pessoa, id_empresa, no_cnpj_cpf, st_emitente_mdfe) values (950, null, "
            "'55555555000155', 'S')");
    db.Exec("insert into cad_pessoa (id_pessoa, id_empresa, no_cnpj_cpf, st_emitente_mdfe) values (951, 950, "
            "'66666666000166', 'S')");
    m->ProcessaEmpresas();
    EXPECT_TRUE(Tree("11111111000111"));
    EXPECT_FALSE(Tree("22222222000122"));
    EXPECT_FALSE(Tree("33333333000133"));
    EXPECT_TRUE(Tree("44444444000144"));
    EXPECT_TRUE(Tree("55555555000155"));
    EXPECT_TRUE(Tree("66666666000166"));
    EXPECT_EQ(ui.counterRedraws, 4);   // one redraw per company pass
    EXPECT_EQ(m->StopLine(), "");
    EXPECT_TRUE(ui.timer);
}

// Two emitting rows with one CNPJ have one folder: the
// results in it may close the MDF-e of either row, and of no other company.
TEST_F(Cycle, TwoEmittingRowsWithOneCnpjShareOneFolderAndTheirRecords) {
    const std::string cnpj = "12345678000190";
    const int first = db.AddCompany(cnpj);
    const int other = db.AddCompany("98765432000198");
    db.Exec("insert into cad_pessoa (id_pessoa, id_empresa, no_cnpj_cpf, st_emitente_mdfe) values (70, " +
            std::to_string(other) + ", '12345678000190', 'S')");
    const std::string keyFirst = tx::ChaveAcesso(cnpj, 11, 10000011);
    const std::string keySecond = tx::ChaveAcesso(cnpj, 12, 10000012);
    const int mdfFirst = db.AddMdfe(first, keyFirst);
    const int mdfSecond = db.AddMdfe(70, keySecond);
    const int foreign = db.AddMdfe(other, tx::ChaveAcesso(cnpj, 13, 10000013));
    std::vector<std::string> names;
    for (const std::string& key : {keyFirst, keySecond, tx::ChaveAcesso(cnpj, 13, 10000013)}) {
        tx::Evento e;
        e.chMDFe = key;
        names.push_back(Drop(cnpj, tx::NomeEvento(key), tx::RetEventoMDFe(e)));
    }
    m->ProcessaEmpresas();
    EXPECT_EQ(WhereIs(cnpj, names[0]), "OK");
    EXPECT_EQ(WhereIs(cnpj, names[1]), "OK");
    EXPECT_EQ(WhereIs(cnpj, names[2]), "Erro");   // a record of another company's row
    for (int id : {mdfFirst, mdfSecond})
        EXPECT_EQ(db.Value("select NO_PROTOCOLO_ENC_MDFE from mov_mdfe where id_mdf = " + std::to_string(id)),
                  "941260000000060");
    EXPECT_EQ(db.Value("select NO_PROTOCOLO_ENC_MDFE from mov_mdfe where id_mdf = " + std::to_string(foreign)),
              std::nullopt);
}

TEST_F(Cycle, NoEmittingCompanyTouchesNothingAndSwitchesTheTimerOn) {
    m->ProcessaEmpresas();
    EXPECT_TRUE(fs::is_empty(Root()));
    EXPECT_EQ(ui.counterRedraws, 0);
    EXPECT_TRUE(ui.timer);
}

TEST_F(Cycle, RootFolderWithOrWithoutItsSeparator) {
    db.AddCompany("11111111000111");
    for (std::string stored : {Root().substr(0, Root().size() - 1), Root()}) {
        SCOPED_TRACE(stored);
        db.SetRootFolder(stored);
        fs::remove_all(Root() + "11111111000111");
        m->ProcessaEmpresas();
        EXPECT_TRUE(Tree("11111111000111"));
    }
    struct Case {
        std::string stored, read;
    } cases[] = {{"D:\\MDFe", "D:\\MDFe\\"}, {"D:\\MDFe\\", "D:\\MDFe\\"}, {"", "\\"}};
    test::Session session(db.Location());
    for (const auto& c : cases) {
        db.SetRootFolder(c.stored);
        EXPECT_EQ(LeCaminhoRaizMDFe(session.connection), c.read);
    }
    db.Exec("update tab_parametro set NM_CAMINHO_RAIZ_MDFE = null");
    EXPECT_EQ(LeCaminhoRaizMDFe(session.connection), "\\");
}

TEST_F(Cycle, ABrokenFileHoldsBackNoOtherFileAndNoOtherCompany) {
    test::TempDir journal;
    platform::journal::OpenAt(journal.str());
    env->StartErp();
    db.AddCompany("11111111000111");
    db.AddCompany("22222222000122");
    db.AddCompany("33333333000133");
    m->ProcessaEmpresas();
    ASSERT_TRUE(ui.timer);
    // The second company's folder holds a processed lot without its
    // protocol, settled long ago, and behind it a file of a later
    // processor; the third company has a file of its own.
    std::string bad =
        Drop("22222222000122", "1-pro-rec.xml",
             "<retConsReciMDFe xmlns=\"" + std::string(tx::kNamespace) + "\"><cStat>104</cStat></retConsReciMDFe>");
    Drop("22222222000122", "MDFe2-eve.err", "x");
    Drop("33333333000133", "MDFe1-eve.err", "x");
    ui.answers = {false, false};
    Tick();
    // Both good files are handled in the first pass; the broken one stays,
    // named on the state line, and nothing interrupts the user.
    EXPECT_TRUE(ui.timer);
    EXPECT_TRUE(m->Connected());
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.closed, 0);
    EXPECT_EQ(WhereIs("22222222000122", bad), "Retorno");
    EXPECT_EQ(WhereIs("22222222000122", "MDFe2-eve.err"), "Erro");
    EXPECT_EQ(WhereIs("33333333000133", "MDFe1-eve.err"), "Erro");
    EXPECT_EQ(m->counters().iConsultasMDFeErro, 2);
    EXPECT_EQ(ui.fileName, "");
    const std::string line = "Deixado em Retorno: " + bad + " (Elemento protMDFe não encontrado no arquivo de retorno)";
    EXPECT_EQ(ui.status, line);

    // Still broken at the next tick: still named, still silent, not counted.
    Tick();
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.status, line);
    EXPECT_EQ(m->counters().iConsultasMDFeErro, 2);

    // The file goes: the line clears.
    fs::remove(Retorno("22222222000122") + bad);
    Tick();
    EXPECT_EQ(ui.status, "");
    EXPECT_EQ(m->StopLine(), "");

    // The journal tells of the file once, however many ticks met it again.
    platform::journal::Close();
    const std::string log = journal.Read("monitor.log");
    const std::string told = "arquivo 22222222000122 " + bad +
                             " (ProcessaRetornoProcessamento): deixado em Retorno: Elemento protMDFe não encontrado";
    const size_t first = log.find(told);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(told, first + 1), std::string::npos) << log;
}

TEST_F(Cycle, ACompanyWhoseFolderIsALinkIsSkippedAndTheNextGoesOn) {
    test::TempDir journal;
    platform::journal::OpenAt(journal.str());
    env->StartErp();
    db.AddCompany("22222222000122");
    db.AddCompany("33333333000133");
    Drop("22222222000122", "MDFe1-eve.err", "x");
    Drop("33333333000133", "MDFe1-eve.err", "x");
    // Someone made the second company's "Erro" a link out of the tree.
    test::TempDir outside;
    fs::remove_all(Folder("22222222000122", "Erro"));
    fs::create_directory_symlink(outside.path(), Folder("22222222000122", "Erro"));
    ui.answers = {false};
    Tick();
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_EQ(WhereIs("22222222000122", "MDFe1-eve.err"), "Retorno");
    EXPECT_EQ(WhereIs("33333333000133", "MDFe1-eve.err"), "Erro");
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(ui.timer);
    EXPECT_EQ(ui.status.rfind("Parado: empresa 22222222000122: A pasta ", 0), 0u) << ui.status;
    EXPECT_NE(ui.status.find("passa por um link simbólico"), std::string::npos) << ui.status;
    platform::journal::Close();
    EXPECT_NE(journal.Read("monitor.log").find("passagem interrompida: empresa 22222222000122"), std::string::npos);
}

// A company folder that is a link gets none of its folders made where the
// link leads: it is refused before anything is created.
TEST_F(Cycle, ALinkedCompanyFolderGetsNothingMadeWhereItLeads) {
    db.AddCompany("22222222000122");
    test::TempDir outside;
    fs::create_directory_symlink(outside.path(), Root() + "22222222000122");
    m->ProcessaEmpresas();
    EXPECT_TRUE(fs::is_empty(outside.path()));
    EXPECT_EQ(m->StopLine(),
              "Parado: empresa 22222222000122: A pasta " + Root() +
                  "22222222000122 passa por um link simbólico; a empresa 22222222000122 não é processada");
}

TEST_F(Cycle, ReiniciarAfterAStopRunsACycleAtOnce) {
    db.AddCompany("11111111000111");
    std::string bad =
        Drop("11111111000111", "1-pro-rec.xml",
             "<retConsReciMDFe xmlns=\"" + std::string(tx::kNamespace) + "\"><cStat>104</cStat></retConsReciMDFe>");
    m->ProcessaEmpresas();
    EXPECT_NE(ui.status, "");
    fs::remove(Retorno("11111111000111") + bad);
    Drop("11111111000111", "MDFe1-eve.err", "x");
    m->RunHandler([&] { m->BitBtn3Click(); });
    EXPECT_TRUE(ui.timer);
    EXPECT_EQ(WhereIs("11111111000111", "MDFe1-eve.err"), "Erro");
    EXPECT_EQ(ui.status, "");
}

TEST_F(Cycle, TheExitCheckFollowsTheErpAndTheMarker) {
    struct Case {
        const char* what;
        const char* erp;                     // nullptr: no ERP program runs
        std::optional<std::string> marker;   // nullopt: no marker file
        bool ends;
    };
    const Case cases[] = {
        {"no ERP program", nullptr, std::nullopt, true},
        {"the ERP runs", "velmoraEmpresa.exe", std::nullopt, false},
        {"the other ERP program, in capitals", "VELMORAEMPRESA4.EXE", std::nullopt, false},
        {"another program", "velmoraEmpresa5.exe", std::nullopt, true},
        {"marker asks to disconnect", "velmoraEmpresa.exe", "DESCONECTAR\r\n", true},
        {"marker without line end", "velmoraEmpresa.exe", "DESCONECTAR", true},
        {"marker in small letters", "velmoraEmpresa.exe", "desconectar\r\n", false},
        {"marker with a trailing blank", "velmoraEmpresa.exe", "DESCONECTAR \r\n", false},
        {"marker behind a byte-order mark", "velmoraEmpresa.exe",
         "\xEF\xBB\xBF"
         "DESCONECTAR\r\n",
         false},
        {"empty marker", "velmoraEmpresa.exe", "", false},
        {"marker says connected", "velmoraEmpresa.exe", "CONECTADO\r\nDESCONECTAR\r\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NewMonitor();
        env->StopErp();
        if (c.erp) env->StartErp(c.erp);
        fs::remove(env->DataFolder() + "Conectado.txt");
        if (c.marker) env->WriteMarker(*c.marker);
        Tick();
        EXPECT_EQ(ui.closed, c.ends ? 1 : 0);
        EXPECT_TRUE(ui.messages.empty());
    }
}

TEST_F(Cycle, AMarkerHeldForWritingGivesItsMessageAndTheMonitorGoesOn) {
    env->StartErp();
    env->WriteMarker("DESCONECTAR");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        int fd = open((env->DataFolder() + "Conectado.txt").c_str(), O_RDWR);
        struct flock lock {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        fcntl(fd, F_SETLK, &lock);
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    // Ticks that come due while the box waits for its OK run no cycle and
    // open no box of their own: boxes never pile up every five seconds.
    db.AddCompany("11111111000111");
    ui.AtMessage([&] {
        Drop("11111111000111", "MDFe1-sit.err", "x");
        Tick();
        Tick();
    });
    test::TempDir journal;
    platform::journal::OpenAt(journal.str());
    Tick();
    EXPECT_EQ(WhereIs("11111111000111", "MDFe1-sit.err"), "Retorno");
    // Still held at the ticks after: the state line says so, the journal
    // once, and no box comes again (once per start at most).
    Tick();
    Tick();
    EXPECT_EQ(ui.status, "Não foi possível acessar a pasta Dados no Servidor.");
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].title, "Aviso do Sistema");
    EXPECT_EQ(ui.messages[0].text, "Não foi possível acessar a pasta Dados no Servidor.");
    EXPECT_EQ(ui.messages[0].icon, Icon::Error);
    EXPECT_EQ(ui.closed, 0);
    const std::string log = journal.Read("monitor.log");
    const std::string told = "Conectado.txt não pôde ser lido";
    EXPECT_NE(log.find(told), std::string::npos);
    EXPECT_EQ(log.find(told), log.rfind(told));
    // Released, it is read again: it asks to disconnect, and the monitor ends.
    Tick();
    EXPECT_EQ(ui.closed, 1);
    platform::journal::Close();
}

// A question left open (its user went away) or a pass still draining does
// not keep the monitor alive: the tick that comes due meanwhile looks at the
// exit rules, closes the box and ends. The file asked about is in "\Erro\"
// already.
TEST_F(Cycle, NoOpenQuestionOrLongPassHoldsTheMonitorPastItsEnd) {
    struct Case {
        const char* what;
        bool atQuestion;   // else while a file is in hand
        bool disconnect;   // else the ERP ends
    } cases[] = {
        {"question open, ERP ended", true, false},
        {"question open, DESCONECTAR", true, true},
        {"long pass, ERP ended", false, false},
    };
    db.AddCompany("11111111000111");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NewMonitor();
        env->StartErp();
        fs::remove(env->DataFolder() + "Conectado.txt");
        ui.boxesClosed = 0;
        Drop("11111111000111", "MDFe1-eve.err", "x");
        Drop("11111111000111", "MDFe2-eve.err", "x");
        auto leave = [&] {
            if (c.disconnect) env->WriteMarker("DESCONECTAR");
            else env->StopErp();
            Tick();   // dispatched from the box's own loop, or between files
        };
        if (c.atQuestion) ui.AtQuestion(leave);
        else ui.AtFileName(leave);
        Tick();
        EXPECT_EQ(ui.closed, 1);
        EXPECT_EQ(ui.boxesClosed, c.atQuestion ? 1 : 0);
        EXPECT_EQ(WhereIs("11111111000111", "MDFe1-eve.err"), "Erro");
        EXPECT_EQ(WhereIs("11111111000111", "MDFe2-eve.err"), c.atQuestion ? "Erro" : "Retorno");
        fs::remove_all(Folder("11111111000111", "Erro"));
        fs::remove_all(Retorno("11111111000111"));
    }
}

TEST_F(Cycle, MissingDataFolderEndsTheProgramWithItsMessage) {
    env->StartErp();
    fs::remove(env->ProgramFolder() + "velmoraempresa.ini");
    fs::remove_all(env->DataFolder());
    // Once the end is decided nothing starts, not even while its message
    // waits for OK.
    db.AddCompany("11111111000111");
    ui.AtMessage([&] {
        Drop("11111111000111", "MDFe1-sit.err", "x");
        Tick();
        m->RunHandler([&] { m->BitBtn3Click(); });
    });
    Tick();
    EXPECT_EQ(WhereIs("11111111000111", "MDFe1-sit.err"), "Retorno");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Não foi encontrado a pasta Dados no servidor");
    EXPECT_EQ(ui.closed, 1);
}

TEST_F(Cycle, ATickOrReiniciarDuringACycleNeverStartsASecondOne) {
    env->StartErp();
    db.AddCompany("11111111000111");
    db.AddCompany("22222222000122");
    Drop("11111111000111", "MDFe1-eve.err", "x");
    int cycles = 0;
    ui.AtQuestion([&] {
        // Both arrive from the message queue while the first company's
        // question waits.
        m->RunHandler([&] { m->Timer1Timer(); });
        m->RunHandler([&] { m->BitBtn3Click(); });
        cycles = m->CycleRunning() ? 1 : 0;
    });
    Tick();
    EXPECT_EQ(cycles, 1);
    EXPECT_EQ(ui.counterRedraws, 3);                  // Reiniciar's reset, then one per company pass
    EXPECT_EQ(m->counters().iConsultasMDFeErro, 0);   // reset by Reiniciar after the count
    EXPECT_TRUE(ui.timer);
    EXPECT_EQ(ui.closed, 0);
}

TEST_F(Cycle, SairDuringACycleAbandonsItBetweenFilesThenClosesTheSession) {
    env->StartErp();
    db.AddCompany("11111111000111");
    db.AddCompany("22222222000122");
    Drop("11111111000111", "MDFe1-eve.err", "x");
    Drop("11111111000111", "MDFe2-eve.err", "x");
    Drop("22222222000122", "MDFe3-eve.err", "x");
    ui.AtFileName([&] { m->RunHandler([&] { m->Sair1Click(); }); });
    Tick();
    EXPECT_EQ(ui.closed, 1);
    EXPECT_FALSE(m->SessionOpen());
    EXPECT_EQ(WhereIs("11111111000111", "MDFe1-eve.err"), "Erro");
    EXPECT_EQ(WhereIs("11111111000111", "MDFe2-eve.err"), "Retorno");
    EXPECT_EQ(WhereIs("22222222000122", "MDFe3-eve.err"), "Retorno");
    // Nothing runs once the end is decided.
    Tick();
    EXPECT_EQ(ui.closed, 1);
}

TEST_F(Cycle, ATickDueWhileSairDispatchesFindsTheEndDecided) {
    env->StartErp();
    ui.Queue([&] { m->RunHandler([&] { m->Timer1Timer(); }); });
    m->RunHandler([&] { m->Sair1Click(); });
    EXPECT_EQ(ui.closed, 1);
    EXPECT_FALSE(m->SessionOpen());
    EXPECT_FALSE(ui.timer);
}

TEST(GenericErrorBox, FullStopRule) {
    struct Case {
        std::string message, shown;
    } cases[] = {
        {"Falha", "Falha."},       {"Falha.", "Falha."},
        {"Falha!", "Falha!"},   // '!' is 33
        {"Falha-", "Falha-"},      {"Falha\r", "Falha\r"},
        {"Falha/", "Falha/."},   // '/' is 47
        {"Valor 10", "Valor 10."}, {"", ""},
        {"Ação", "Ação."},
    };
    for (const auto& c : cases) EXPECT_EQ(Monitor::GenericErrorText(c.message), c.shown) << c.message;
}

}   // namespace
}   // namespace velmora
