// Event results: closing, cancellation and driver inclusion, every outcome.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Journal.h"
#include "tests/support/Engine.h"
#include "tests/support/TempDir.h"
#include "tools/transmissor/Documentos.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace tx = transmissor;
using test::EngineTest;

// The company's files are dropped under a folder named after this CNPJ, as the OK paths below
// show.
const std::string kCnpj = "12345678000199";

// Fixture with one company, one MDF-e numbered 55 with code 10203040, and one driver row on that
// MDF-e.
class EventResult : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        company = db.AddCompany(kCnpj);
        key = tx::ChaveAcesso(kCnpj, 55, 10203040);
        id = db.AddMdfe(company, key);
        // The driver row is made with 1 as its second argument; later a result with sequence 001
        // fills it while 7 and an empty sequence do not, so the sequence is matched by numeric
        // value.
        driver = db.AddDriver(id, 1);
    }
    // Run before each case, so each case's expected columns, counters and question count hold only
    // that case's outcome.
    void Reset() {
        db.Exec("update mov_mdfe set NO_PROTOCOLO_ENC_MDFE = null, DH_PROCESSA_ENC_MDFE = null, CD_ST_ENC_MDFE = null, "
                "NO_PROTOCOLO_CAN_MDFE = null, DH_PROCESSA_CAN_MDFE = null, CD_ST_CAN_MDFE = null");
        db.Exec("update MOV_MDF_CONDUTOR set NO_PROTOCOLO_CONDUTOR = null, DH_PROCESSA_CONDUTOR = null, CD_ST_CONDUTOR "
                "= null");
        m->RunHandler([&] { m->BitBtn2Click(); });
        ui.questions.clear();
        // Every case with a known key drops a file with the same name, so a copy left in OK or
        // Erro by an earlier case would be found by WhereIs.
        fs::remove_all(Folder(kCnpj, "Retorno/OK"));
        fs::remove_all(Folder(kCnpj, "Erro"));
    }
    // Closing, cancellation and driver columns: protocol, status.
    std::vector<std::optional<std::string>> Written() {
        // Six values in a fixed order: closing protocol and status, cancellation protocol and
        // status, then the driver's protocol and status; every expected row below follows this
        // order.
        auto mdfe = db.Row("select NO_PROTOCOLO_ENC_MDFE, CD_ST_ENC_MDFE, NO_PROTOCOLO_CAN_MDFE, CD_ST_CAN_MDFE from "
                           "mov_mdfe where id_mdf = " +
                           std::to_string(id));
        auto condutor = db.Row("select NO_PROTOCOLO_CONDUTOR, CD_ST_CONDUTOR from MOV_MDF_CONDUTOR where "
                               "id_mdf_condutor = " +
                               std::to_string(driver));
        mdfe.insert(mdfe.end(), condutor.begin(), condutor.end());
        return mdfe;
    }
    int company = 0, id = 0, driver = 0;
    std::string key;
};

TEST_F(EventResult, EveryOutcome) {
    using Row = std::vector<std::optional<std::string>>;
    // n is a column left null; p is the protocol a result with a known key writes.
    const std::optional<std::string> n;
    const std::string p = "941260000000060";
    struct Case {
        const char* what;
        std::string tpEvento, cStat, nProt;
        bool keyKnown;
        Row written;
        const char* destination;
        Contadores expected;
        int questions;
    };
    // Builds counters with one or two members raised to 1 through pointers to members; with b left
    // null only a is raised, so counters(&Contadores::iMDFeEncerrada) gives that member 1 and all
    // others their defaults.
    auto counters = [](int Contadores::*a, int Contadores::*b = nullptr) {
        Contadores c;
        if (a) ++(c.*a);
        if (b) ++(c.*b);
        return c;
    };
    // The cases show the rules: 135 registers the event and counts it; any other status still
    // writes protocol and status but sends the file to Erro with a confirmation error, an MDF-e
    // error and one question; an unknown key or an empty protocol writes nothing; event type
    // 110116 is left in Retorno with nothing counted.
    const Case cases[] = {
        {"key not found",
         "110112",
         "135",
         p,
         false,
         {n, n, n, n, n, n},
         "Erro",
         counters(&Contadores::iConfirmacaoErro),
         1},
        {"no protocol",
         "110112",
         "135",
         "",
         true,
         {n, n, n, n, n, n},
         "Erro",
         counters(&Contadores::iConfirmacaoErro, &Contadores::iMDFeErro),
         1},
        {"closing registered",
         "110112",
         "135",
         p,
         true,
         {p, "135", n, n, n, n},
         "OK",
         counters(&Contadores::iMDFeEncerrada),
         0},
        {"closing refused",
         "110112",
         "631",
         p,
         true,
         {p, "631", n, n, n, n},
         "Erro",
         counters(&Contadores::iConfirmacaoErro, &Contadores::iMDFeErro),
         1},
        {"cancellation registered",
         "110111",
         "135",
         p,
         true,
         {n, n, p, "135", n, n},
         "OK",
         counters(&Contadores::iMDFeCancelada),
         0},
        {"cancellation refused",
         "110111",
         "218",
         p,
         true,
         {n, n, p, "218", n, n},
         "Erro",
         counters(&Contadores::iConfirmacaoErro, &Contadores::iMDFeErro),
         1},
        {"driver registered",
         "110114",
         "135",
         p,
         true,
         {n, n, n, n, p, "135"},
         "OK",
         counters(&Contadores::iConfirmacaoRecebida),
         0},
        {"driver refused",
         "110114",
         "580",
         p,
         true,
         {n, n, n, n, p, "580"},
         "Erro",
         counters(&Contadores::iConfirmacaoErro, &Contadores::iMDFeErro),
         1},
        {"an event this monitor does not record",
         "110116",
         "135",
         p,
         true,
         {n, n, n, n, n, n},
         "Retorno",
         Contadores{},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        tx::Evento e;
        e.tpEvento = c.tpEvento;
        e.cStat = c.cStat;
        e.nProt = c.nProt;
        // ChaveAcesso with number 9 and code 9 gives a key that no record holds.
        e.chMDFe = c.keyKnown ? key : tx::ChaveAcesso(kCnpj, 9, 9);
        std::string name = Drop(kCnpj, tx::NomeEvento(e.chMDFe), tx::RetEventoMDFe(e));
        RunPass(kCnpj);
        EXPECT_EQ(Written(), c.written);
        EXPECT_EQ(WhereIs(kCnpj, name), c.destination);
        EXPECT_EQ(m->counters(), c.expected);
        EXPECT_EQ(ui.questions.size(), static_cast<size_t>(c.questions));
        // An event left in Retorno, as in the last case, would otherwise be read again by the next
        // case's pass.
        fs::remove(Retorno(kCnpj) + name);
    }
}

TEST_F(EventResult, DriverRowIsFilledOnceAndNeedsItsSequenceNumber) {
    tx::Evento e;
    e.chMDFe = key;
    e.tpEvento = "110114";
    e.nSeqEvento = "";   // no sequence number: no row matches, yet the file is applied
    std::string name = Drop(kCnpj, tx::NomeEvento(key), tx::RetEventoMDFe(e));
    test::TempDir journal;
    platform::journal::OpenAt(journal.str());
    RunPass(kCnpj);
    // The driver columns stay null, yet the file still goes to OK.
    EXPECT_EQ(Written()[4], std::nullopt);
    EXPECT_EQ(WhereIs(kCnpj, name), "OK");
    // ... and the journal says that no driver took it.
    e.nSeqEvento = "7";
    // Same file name as before; the first file has already moved to OK, so this one is read in its
    // place.
    Drop(kCnpj, tx::NomeEvento(key), tx::RetEventoMDFe(e));
    RunPass(kCnpj);
    platform::journal::Close();
    const std::string log = journal.Read("monitor.log");
    // The double space is the empty sequence number printed between two words.
    EXPECT_NE(log.find("nenhum condutor com a sequência  no MDF-e 55"), std::string::npos) << log;
    EXPECT_NE(log.find("nenhum condutor com a sequência 7 no MDF-e 55"), std::string::npos) << log;

    e.nSeqEvento = "001";
    e.nProt = "941260000000001";
    Drop(kCnpj, tx::NomeEvento(key), tx::RetEventoMDFe(e));
    RunPass(kCnpj);
    e.nProt = "941260000000002";
    e.cStat = "580";
    Drop(kCnpj, tx::NomeEvento(key), tx::RetEventoMDFe(e));
    // The one question the refused 580 result raises is answered no.
    ui.answers = {false};
    RunPass(kCnpj);
    // The second result changes nothing in the row the first one filled.
    EXPECT_EQ(Written()[4], "941260000000001");
    EXPECT_EQ(Written()[5], "135");
}

// Both results are dropped under the same name, one after the other.
TEST_F(EventResult, EveryResultOfOneMdfeIsKeptInOk) {
    // All events of one MDF-e come back under one name: the driver's
    // inclusion, then the closing. Neither filed result is lost.
    tx::Evento inclusion;
    inclusion.chMDFe = key;
    inclusion.tpEvento = "110114";
    const std::string first = tx::RetEventoMDFe(inclusion);
    Drop(kCnpj, tx::NomeEvento(key), first);
    RunPass(kCnpj);
    tx::Evento closing;
    closing.chMDFe = key;
    // tpEvento is left at its default, which the counters below show is taken as a closing.
    const std::string second = tx::RetEventoMDFe(closing);
    Drop(kCnpj, tx::NomeEvento(key), second);
    RunPass(kCnpj);

    EXPECT_EQ(db.Dir().Read("mdfe/" + kCnpj + "/Retorno/OK/" + tx::NomeEvento(key)), first);
    // The second result under the same name is filed as -eve.2.xml instead of overwriting the
    // first.
    EXPECT_EQ(db.Dir().Read("mdfe/" + kCnpj + "/Retorno/OK/MDFe" + key + "-eve.2.xml"), second);
    EXPECT_EQ(m->counters().iConfirmacaoRecebida, 1);
    EXPECT_EQ(m->counters().iMDFeEncerrada, 1);
}

// With chMDFe empty, the record is found from the key in the file name that NomeEvento builds.
TEST_F(EventResult, KeyFromTheFileNameWhenTheAnswerLacksIt) {
    tx::Evento e;
    e.chMDFe = "";
    std::string name = Drop(kCnpj, tx::NomeEvento(key), tx::RetEventoMDFe(e));
    RunPass(kCnpj);
    EXPECT_EQ(WhereIs(kCnpj, name), "OK");
    EXPECT_EQ(m->counters().iMDFeEncerrada, 1);

    // A file not named after the key then matches no record.
    std::string other = Drop(kCnpj, "MDFe-outro-eve.xml", tx::RetEventoMDFe(e));
    // Without a key in the name, the file goes to Erro with a confirmation error only, and the
    // MDF-e error counter stays at 0.
    RunPass(kCnpj);
    EXPECT_EQ(WhereIs(kCnpj, other), "Erro");
    EXPECT_EQ(m->counters().iConfirmacaoErro, 1);
    EXPECT_EQ(m->counters().iMDFeErro, 0);
}

// The unknown 110115 event is dropped first, under a name of its own.
TEST_F(EventResult, UnknownEventStaysButNeverBlocksTheFilesBehindIt) {
    tx::Evento unknown;
    unknown.chMDFe = key;
    unknown.tpEvento = "110115";
    std::string first = Drop(kCnpj, "MDFe0-eve.xml", tx::RetEventoMDFe(unknown));
    tx::Evento closing;
    closing.chMDFe = key;
    std::string second = Drop(kCnpj, tx::NomeEvento(key), tx::RetEventoMDFe(closing));
    RunPass(kCnpj);
    // Two passes: the unknown event is read again and stays in Retorno, while the closing behind
    // it is counted once.
    RunPass(kCnpj);
    EXPECT_EQ(WhereIs(kCnpj, first), "Retorno");
    EXPECT_EQ(WhereIs(kCnpj, second), "OK");
    EXPECT_EQ(m->counters().iMDFeEncerrada, 1);
}

// Each change spoils the document: a missing infEvento, no registration time, or a status or
// sequence number that is not a plain whole number.
TEST_F(EventResult, BadDocumentsAreLeftInPlaceAndThePassGoesOn) {
    struct Case {
        const char* what;
        std::function<void(tx::Evento&)> change;
    };
    const Case cases[] = {
        {"no infEvento", [](tx::Evento& e) { e.comInfEvento = false; }},
        {"no registration time", [](tx::Evento& e) { e.dhRegEvento = ""; }},
        {"payload in the status", [](tx::Evento& e) { e.cStat = "135 where 1=1"; }},
        {"payload in the sequence number",
         [](tx::Evento& e) {
             e.tpEvento = "110114";
             e.nSeqEvento = "1 or 1=1";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        tx::Evento e;
        e.chMDFe = key;
        c.change(e);
        std::string name = Drop(kCnpj, tx::NomeEvento(key), tx::RetEventoMDFe(e));
        // The pass must not throw; the file stays in Retorno and all six columns stay null.
        EXPECT_NO_THROW(RunPass(kCnpj));
        EXPECT_EQ(WhereIs(kCnpj, name), "Retorno");
        EXPECT_EQ(Written(), std::vector<std::optional<std::string>>(6));
    }
}

}   // namespace
}   // namespace velmora
