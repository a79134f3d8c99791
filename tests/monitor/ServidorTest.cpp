// The monitor through a Firebird server on loopback: the session opens with
// "host:path", a server that stops answering mid-cycle ends the program
// with its message, every file still where its committed state says, and
// an attachment the server ends only stops one tick.
#include <gtest/gtest.h>

#include <filesystem>

#include "monitor/Monitor.h"
#include "platform/Journal.h"
#include "processors/Pastas.h"
#include "tests/support/ErpEnvironment.h"
#include "tests/support/ScriptedUi.h"
#include "tests/support/TcpRelay.h"
#include "tests/support/TestDatabase.h"
#include "tools/transmissor/Documentos.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace tx = transmissor;

const std::string kCnpj = "12345678000199";

class ThroughTheServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (test::FirebirdServer().empty()) GTEST_SKIP() << "VELMORA_FB_SERVER is not set";
        db = std::make_unique<test::TestDatabase>(test::TestDatabase::Access::Server);
        env = std::make_unique<test::ErpEnvironment>(db->Path());
        env->StartErp();
        root = db->Dir().str() + "mdfe/";
        fs::create_directories(root);
        db->SetRootFolder(root);
        int company = db->AddCompany(kCnpj);
        for (int i = 1; i <= 3; ++i) {
            keys.push_back(tx::ChaveAcesso(kCnpj, i, 1000 + i));
            ids.push_back(db->AddMdfe(company, keys.back()));
        }
        CriaPastas(root, kCnpj);
    }
    std::string Where(const std::string& name) {
        for (const char* sub : {"Retorno", "Retorno/OK", "Erro"})
            if (fs::exists(root + kCnpj + "/" + sub + "/" + name)) return sub;
        return "";
    }
    std::unique_ptr<test::TestDatabase> db;
    std::unique_ptr<test::ErpEnvironment> env;
    std::string root;
    std::vector<std::string> keys;
    std::vector<int> ids;
    test::ScriptedUi ui;
};

TEST_F(ThroughTheServer, AServerThatStopsAnsweringEndsTheProgramWithItsMessage) {
    test::TcpRelay relay;
    Monitor m(ui);
    m.ConectaBanco(" localhost/" + std::to_string(relay.Port()) + ":" + db->Path() + " ");
    ASSERT_TRUE(m.Connected());

    std::vector<std::string> names;
    for (const auto& key : keys) {
        tx::Evento closing;
        closing.chMDFe = key;
        names.push_back(tx::NomeEvento(key));
        db->Dir().Write("mdfe/" + kCnpj + "/Retorno/" + names.back(), tx::RetEventoMDFe(closing));
    }
    // The server goes away once the first file has been applied and filed.
    std::function<void()> watch = [&] {
        if (Where(names[0]) == "Retorno/OK") relay.Cut();
        else ui.Queue(watch);
    };
    ui.Queue(watch);
    m.RunHandler([&] { m.Timer1Timer(); });

    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string prefix = "O sistema será finalizado. Erro: ";
    EXPECT_EQ(ui.messages[0].title, "Aviso do Sistema");
    EXPECT_EQ(ui.messages[0].icon, Icon::Error);
    EXPECT_EQ(ui.messages[0].text.substr(0, prefix.size()), prefix);
    const std::string error = ui.messages[0].text.substr(prefix.size());
    EXPECT_TRUE(error.find("Unable to complete network request to host") != std::string::npos ||
                error.find("Error reading data") != std::string::npos)
        << error;
    EXPECT_EQ(ui.closed, 1);

    // Nothing was lost: the first file's closing is committed and the file
    // filed; the others wait in the return folder for the next start.
    EXPECT_EQ(Where(names[0]), "Retorno/OK");
    EXPECT_EQ(Where(names[1]), "Retorno");
    EXPECT_EQ(Where(names[2]), "Retorno");
    EXPECT_EQ(db->Value("select CD_ST_ENC_MDFE from mov_mdfe where id_mdf = " + std::to_string(ids[0])), "135");
    EXPECT_EQ(db->Value("select count(*) from mov_mdfe where CD_ST_ENC_MDFE is not null"), "1");
}

// Unlike a server out of reach, an attachment the server ends (an
// administrator's, or a shutdown's) only stops that tick: no message, and
// the next tick connects again and goes on.
TEST_F(ThroughTheServer, AnAttachmentEndedByTheServerStopsOnlyThatTick) {
    Monitor m(ui);
    m.ConectaBanco(db->Location());
    m.RunHandler([&] { m.Timer1Timer(); });
    ASSERT_TRUE(m.Connected());
    db->Exec("delete from mon$attachments where mon$attachment_id <> current_connection and mon$system_flag = 0");
    tx::Evento closing;
    closing.chMDFe = keys[0];
    const std::string name = tx::NomeEvento(keys[0]);
    db->Dir().Write("mdfe/" + kCnpj + "/Retorno/" + name, tx::RetEventoMDFe(closing));

    m.RunHandler([&] { m.Timer1Timer(); });
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(ui.closed, 0);
    EXPECT_TRUE(ui.timer);
    EXPECT_EQ(Where(name), "Retorno");

    m.RunHandler([&] { m.Timer1Timer(); });
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(m.Connected());
    EXPECT_EQ(Where(name), "Retorno/OK");
    EXPECT_EQ(db->Value("select CD_ST_ENC_MDFE from mov_mdfe where id_mdf = " + std::to_string(ids[0])), "135");
}

TEST_F(ThroughTheServer, SairEndsTheProgramWhateverClosingTheSessionMeets) {
    // Closing commits what the session still holds. A commit trigger that
    // refuses every other connection's commit stands for a server that will
    // not let the session go; the fixture's own connection stays exempt.
    db->Exec("create exception fecho_recusado 'fecho recusado pelo servidor'");
    db->Exec("create table fecho_recusado (id bigint)");
    db->Exec("create trigger recusa_fecho active on transaction commit as begin"
             " if (exists(select 1 from fecho_recusado where id <> current_connection)) then"
             " exception fecho_recusado; end");
    struct Case {
        const char* name;
        bool refused;       // the server refuses the last commit; else it is gone
        bool duringCycle;   // "&Sair" dispatched from a pump inside a cycle
    } cases[] = {
        {"server gone, between ticks", false, false},
        {"server gone, during a cycle", false, true},
        {"commit refused, between ticks", true, false},
        {"commit refused, during a cycle", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir journal;
        platform::journal::OpenAt(journal.str());
        test::ScriptedUi sairUi;
        test::TcpRelay relay;
        Monitor m(sairUi);
        m.ConectaBanco("localhost/" + std::to_string(relay.Port()) + ":" + db->Path());
        ASSERT_TRUE(m.Connected());
        auto breakTheServer = [&] {
            if (c.refused) db->Exec("insert into fecho_recusado values (current_connection)");
            else relay.Cut();
        };
        if (c.duringCycle) {
            // Chosen while the question about an error file waits.
            db->Dir().Write("mdfe/" + kCnpj + "/Retorno/MDFe1-eve.err", "x");
            sairUi.AtQuestion([&] {
                breakTheServer();
                m.RunHandler([&] { m.Sair1Click(); });
            });
            m.RunHandler([&] { m.Timer1Timer(); });
            ASSERT_EQ(sairUi.questions.size(), 1u);
        } else {
            m.RunHandler([&] { m.ProcessaEmpresas(); });
            breakTheServer();
            m.RunHandler([&] { m.Sair1Click(); });
        }
        EXPECT_EQ(sairUi.closed, 1);
        for (const auto& message : sairUi.messages) ADD_FAILURE() << "box shown: " << message.text;
        EXPECT_FALSE(m.SessionOpen());
        EXPECT_FALSE(sairUi.timer);
        // Nothing runs once the end is decided.
        m.RunHandler([&] { m.Timer1Timer(); });
        EXPECT_EQ(sairUi.closed, 1);
        EXPECT_TRUE(sairUi.messages.empty());

        platform::journal::Close();
        const std::string log = journal.Read("monitor.log");
        EXPECT_NE(log.find("fim: &Sair"), std::string::npos) << log;
        if (c.refused) {
            EXPECT_NE(log.find("fecho recusado pelo servidor"), std::string::npos) << log;
        }
        db->Exec("delete from fecho_recusado");
        fs::remove_all(root + kCnpj + "/Erro");
        CriaPastas(root, kCnpj);
    }
}

}   // namespace
}   // namespace velmora
