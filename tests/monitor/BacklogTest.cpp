// A company's backlog through the real tick: files that cost a pass time
// without ever being applied (junk dated in the future, applied results
// that cannot be moved, events the monitor does not record) never keep a
// real answer sorted after them from being applied, and are named on the
// state line; a pass that yields goes on at once, with the exit rules still
// checked every few seconds.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>

#include "platform/FileSystem.h"
#include "platform/Locale.h"
#include "processors/CompanyPass.h"
#include "tests/support/Engine.h"
#include "tests/support/ErpEnvironment.h"
#include "tools/transmissor/Documentos.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace tx = transmissor;
using namespace std::chrono_literals;

const std::string kCnpj = "12345678000199";

std::string ThisMonth() {
    const auto now = platform::Now();
    char month[8];
    std::snprintf(month, sizeof month, "%04d%02d", now.year, now.month);
    return month;
}

// A receipt number whose name sorts before "9..." (the real answer's).
std::string Receipt(int i) { return std::to_string(100000000000000LL + i); }

class Backlog : public test::EngineTest {
public:
    // What the cases of a table make their files with.
    using EngineTest::Drop;
    using EngineTest::Retorno;

protected:
    void SetUp() override {
        EngineTest::SetUp();
        env = std::make_unique<test::ErpEnvironment>(db.Location());
        env->StartErp();
        company = db.AddCompany(kCnpj);
        CriaPastas(Root(), kCnpj);
    }
    void TearDown() override {
        platform::detail::RefuseMoves(nullptr);
        EngineTest::TearDown();
        env.reset();
    }
    void Tick(std::chrono::milliseconds after = 5s) {
        ui.MoveClock(after);
        m->RunHandler([&] { m->Timer1Timer(); });
    }

public:
    // An authorised MDF-e's processing result, its record and the document
    // printing looks for.
    std::string Authorisation(int number, const std::string& receipt) {
        const std::string key = tx::ChaveAcesso(kCnpj, number, 10000000 + number);
        db.AddMdfe(company, key);
        tx::Processamento p;
        p.chMDFe = key;
        p.nRec = receipt;
        p.nProt = std::to_string(941260000000000LL + number);
        db.Dir().Write("mdfe/" + kCnpj + "/Enviado/Autorizados/" + ThisMonth() + "/" + tx::NomeProcMDFe(key),
                       tx::ProcMDFe(key, p.nProt));
        return Drop(kCnpj, tx::NomeProcessamento(receipt), tx::RetornoProcessamento(p));
    }
    std::string EventResult(int number, const std::string& type) {
        const std::string key = tx::ChaveAcesso(kCnpj, number, 10000000 + number);
        db.AddMdfe(company, key);
        tx::Evento e;
        e.chMDFe = key;
        e.tpEvento = type;
        return Drop(kCnpj, tx::NomeEvento(key), tx::RetEventoMDFe(e));
    }

protected:
    int Applied(const std::string& column) {
        return std::stoi(db.Value("select count(*) from mov_mdfe where " + column + " is not null").value_or("0"));
    }

    std::unique_ptr<test::ErpEnvironment> env;
    int company = 0;
};

// Each set of 200 sorts before one real answer of the same processor, and
// every file taken up costs 20 ms of the pass's 2 s: a pass comes to 100 of
// them. The real answer is applied at the first tick (the pass goes on
// after the last name it reached, at once), and by the second tick past a
// minute every junk file is named on the state line.
struct StarvationCase {
    const char* what;
    std::function<std::string(Backlog&, int)> junk;   // the i-th junk file
    std::function<std::string(Backlog&)> real;
    const char* appliedColumn;   // what the real answer (and applied junk) writes
    int Contadores::*counter;
    bool junkApplied;   // the junk's records are written (and must not be written again)
};

class Starvation : public Backlog, public ::testing::WithParamInterface<StarvationCase> {};

TEST_P(Starvation, NoSetOfFilesStarvesARealAnswerSortedAfterIt) {
    const StarvationCase& c = GetParam();
    std::set<std::string> junk;
    for (int i = 1; i <= 200; ++i) junk.insert(c.junk(*this, i));
    const std::string real = c.real(*this);
    ASSERT_LT(*junk.rbegin(), real);   // the junk sorts first
    platform::detail::RefuseMoves([&](const std::string& name) { return junk.count(name) > 0; });
    ui.perFile = 20ms;

    auto taken = [&] {
        return std::count_if(ui.fileNames.begin(), ui.fileNames.end(), [](const auto& n) { return !n.empty(); });
    };
    // One tick: the pass yields every 100 files and goes on at once after
    // the last name it reached, so each file is read once on the way.
    Tick();
    EXPECT_EQ(WhereIs(kCnpj, real), "OK");
    EXPECT_EQ(m->counters().*c.counter, 1);
    EXPECT_EQ(Applied(c.appliedColumn), c.junkApplied ? 201 : 1);
    EXPECT_EQ(taken(), 201);

    // Within the back-off nothing of the junk that was applied is read, let
    // alone applied again.
    db.Exec(std::string("update mov_mdfe set ") + c.appliedColumn + " = null");
    const auto before = taken();
    Tick(0s);
    EXPECT_EQ(Applied(c.appliedColumn), 0);
    if (c.junkApplied) {
        EXPECT_EQ(taken(), before);
    }

    // Past a minute every junk file is a defect of its own, named.
    ui.MoveClock(60s);
    Tick();
    Tick();
    for (const std::string& name : junk) EXPECT_EQ(WhereIs(kCnpj, name), "Retorno") << name;
    EXPECT_EQ(ui.status.rfind("Deixado em Retorno: " + *junk.begin() + " (", 0), 0u) << ui.status;
    // The 200 junk files, and, where the real answer was an authorisation,
    // the MDF-e this workstation (without the printing tool) did not print.
    EXPECT_TRUE(ui.status.find("(+199)") != std::string::npos || ui.status.find("(+200)") != std::string::npos)
        << ui.status;
    EXPECT_EQ(m->counters().*c.counter, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Backlog, Starvation,
    ::testing::Values(StarvationCase{
                          "junk dated in the future",
                          [](Backlog& t, int i) {
                              const std::string name = Receipt(i) + "-pro-rec.xml";
                              t.Drop(kCnpj, name,
                                     std::string("<retConsReciMDFe xmlns=\"") + tx::kNamespace + "\"><protMDFe>");
                              fs::last_write_time(t.Retorno(kCnpj) + name, fs::file_time_type::clock::now() + 24h);
                              return name;
                          },
                          [](Backlog& t) { return t.Authorisation(9000, "900000000000001"); }, "NO_PROTOCOLO_MDFE",
                          &Contadores::iMDFeAutorizada, false},
                      StarvationCase{"applied results that cannot be moved",
                                     [](Backlog& t, int i) { return t.Authorisation(i, Receipt(i)); },
                                     [](Backlog& t) { return t.Authorisation(9000, "900000000000001"); },
                                     "NO_PROTOCOLO_MDFE", &Contadores::iMDFeAutorizada, true},
                      StarvationCase{"events the monitor does not record",
                                     [](Backlog& t, int i) { return t.EventResult(i, "999999"); },
                                     [](Backlog& t) { return t.EventResult(9000, "110112"); }, "NO_PROTOCOLO_ENC_MDFE",
                                     &Contadores::iMDFeEncerrada, false}),
    [](const ::testing::TestParamInfo<StarvationCase>& info) {
        return std::string(info.index == 0 ? "FutureJunk" : info.index == 1 ? "Unmovable" : "UnknownEvents");
    });

// A backlog three slices long drains in one tick: once a pass yields, the
// window gets its turn and the next slice follows at once, not five
// seconds later.
TEST_F(Backlog, ABacklogDrainsInOneTickSliceAfterSlice) {
    for (int i = 1; i <= 300; ++i) EventResult(i, "110112");
    ui.perFile = 20ms;
    const int pumps = ui.pumps;
    Tick();
    EXPECT_EQ(m->counters().iMDFeEncerrada, 300);
    EXPECT_TRUE(platform::ListFiles(Retorno(kCnpj), "*").empty());
    EXPECT_GT(ui.pumps - pumps, 300);   // the window answered between files and slices
    EXPECT_EQ(ui.closed, 0);
}

// While a backlog drains the exit rules still come every five seconds of
// the engine's clock: the ERP ends at the first file, and the drain stops
// within one interval (and the slice that ran over it), not at its end.
TEST_F(Backlog, TheExitRulesComeEveryFiveSecondsWhileABacklogDrains) {
    for (int i = 1; i <= 600; ++i) EventResult(i, "110112");
    ui.perFile = 20ms;
    ui.AtFileName([&] { env->StopErp(); });
    Tick();
    EXPECT_EQ(ui.closed, 1);
    const int drained = m->counters().iMDFeEncerrada;
    EXPECT_GE(drained, 200);   // two slices at least: the check came after 5 s
    EXPECT_LE(drained, 400);   // and before a third of the backlog was left
}

// Whatever escapes one company's pass (here memory it could not get while
// moving a file) stops that company alone: the next one is processed in
// the same cycle, and the state line names the one that stopped.
TEST_F(Backlog, AnyErrorOfOneCompanysPassStopsThatCompanyAlone) {
    const std::string failing = EventResult(1, "110112");
    const std::string second = "98765432000198";
    const int secondId = db.AddCompany(second);
    const std::string key = tx::ChaveAcesso(second, 2, 10000002);
    db.AddMdfe(secondId, key);
    tx::Evento e;
    e.chMDFe = key;
    Drop(second, tx::NomeEvento(key), tx::RetEventoMDFe(e));
    platform::detail::RefuseMoves([&](const std::string& name) -> bool {
        if (name == failing) throw std::bad_alloc();
        return false;
    });
    Tick();
    EXPECT_EQ(WhereIs(second, tx::NomeEvento(key)), "OK");
    EXPECT_EQ(WhereIs(kCnpj, failing), "Retorno");
    EXPECT_EQ(ui.status.rfind("Parado: empresa " + kCnpj + ": std::bad_alloc", 0), 0u) << ui.status;
    EXPECT_EQ(ui.closed, 0);
}

// The root and the CNPJs come from the database, and name folders and the
// printing tool's parameters: a CNPJ that is more than letters and digits
// stops its company alone, before any folder is made for it; a root with a
// quote or a control character stops the cycle.
TEST_F(Backlog, ARootOrCnpjThatCouldLeaveItsPlaceIsRefused) {
    for (const std::string& bad : std::vector<std::string>{"..", "1234\"5678", "12/34", "12\\..\\x", "1234\n5678"}) {
        SCOPED_TRACE(bad);
        db.Exec("delete from cad_pessoa where id_pessoa <> " + std::to_string(company));
        db.AddCompany(bad);
        const std::string name = EventResult(static_cast<int>(bad.size()) + 100, "110112");
        Tick();
        EXPECT_EQ(WhereIs(kCnpj, name), "OK");   // the other company goes on
        EXPECT_NE(ui.status.find("Parado: empresa "), std::string::npos) << ui.status;
        EXPECT_NE(ui.status.find("não tem só letras e algarismos"), std::string::npos) << ui.status;
        EXPECT_FALSE(fs::exists(Root() + "12")) << bad;
        EXPECT_FALSE(fs::exists(Root() + "1234\"5678")) << bad;
    }
    const std::string name = EventResult(200, "110112");
    for (const std::string& bad : {Root() + "\"", Root() + "\x01"}) {
        db.SetRootFolder(bad);
        Tick();
        EXPECT_EQ(WhereIs(kCnpj, name), "Retorno");
        EXPECT_NE(ui.status.find("tem aspas ou caracteres de controle"), std::string::npos) << ui.status;
    }
}

}   // namespace
}   // namespace velmora
