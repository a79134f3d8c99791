// Lot-number files and their receipts: the four outcomes with their
// counters, the statements' effect, lot numbers with zeros, and the files
// going to "\Erro\" together when no record is found.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Journal.h"
#include "processors/LeituraXml.h"
#include "processors/Numeros.h"
#include "processors/CompanyPass.h"
#include "processors/Processadores.h"
#include "tests/support/Engine.h"
#include "tests/support/TempDir.h"
#include "tools/transmissor/Documentos.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace tx = transmissor;
using test::EngineTest;

const std::string kCnpj = "12345678000199";

class LotNumber : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        company = db.AddCompany(kCnpj);
        key = tx::ChaveAcesso(kCnpj, 123, 12345678);
        id = db.AddMdfe(company, key);
    }
    std::vector<std::optional<std::string>> Row() {
        return db.Row("select NO_LOTE_MDFE, cd_st_recebto_mdfe, no_recibo_mdfe, cast(dh_recebto_mdfe as varchar(24)), "
                      "qt_media_resposta_mdfe from mov_mdfe where id_mdf = " +
                      std::to_string(id));
    }
    int company = 0, id = 0;
    std::string key;
};

TEST_F(LotNumber, CountersForEveryOutcome) {
    struct Case {
        const char* what;
        bool recordKnown;
        std::optional<std::string> receiptStatus;   // nullopt: no receipt
        Contadores expected;
        const char* lotDestination;
        const char* receiptDestination;
        int questions;
    };
    Contadores found103, found225, foundNoReceipt, notFound;
    found103.iLotesProcessados = found103.iConfirmacaoRecebida = found103.iPedidosGerados = 1;
    found225.iLotesProcessados = found225.iConfirmacaoErro = 1;
    foundNoReceipt.iLotesProcessados = 1;
    notFound.iConfirmacaoErro = notFound.iLotesErro = 1;
    const Case cases[] = {
        {"record found, receipt 103", true, "103", found103, "OK", "OK", 0},
        {"record found, receipt 225", true, "225", found225, "OK", "Erro", 1},
        {"record found, no receipt yet", true, std::nullopt, foundNoReceipt, "OK", "", 0},
        {"record not found", false, "103", notFound, "Erro", "Erro", 1},
    };
    int lot = 40;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m->RunHandler([&] { m->BitBtn2Click(); });
        ui.questions.clear();
        std::string lote = std::to_string(++lot);
        std::string chave = c.recordKnown ? key : tx::ChaveAcesso(kCnpj, 999, 99999999);
        std::string name = Drop(kCnpj, tx::NomeNumeroLote(chave), tx::NumeroLote(lote));
        std::string receipt = tx::NomeRecibo(lote);
        if (c.receiptStatus) {
            tx::Recibo r;
            r.cStat = *c.receiptStatus;
            Drop(kCnpj, receipt, tx::RetEnviMDFe(r));
        }
        RunPass(kCnpj);
        EXPECT_EQ(m->counters(), c.expected);
        EXPECT_EQ(WhereIs(kCnpj, name), c.lotDestination);
        EXPECT_EQ(WhereIs(kCnpj, receipt), c.receiptDestination);
        EXPECT_EQ(ui.questions.size(), static_cast<size_t>(c.questions));
    }
}

// A receipt that arrives after its lot-number file was handled is applied
// by its lot number among the company's records; one whose lot is not the
// company's waits for its lot-number file, and after 10 minutes goes to
// "\Erro\" as an unknown lot. A name that only looks like a receipt is
// not taken.
TEST_F(LotNumber, AReceiptThatComesAfterItsLotIsAppliedByItsLotNumber) {
    Drop(kCnpj, tx::NomeNumeroLote(key), tx::NumeroLote("42"));
    RunPass(kCnpj);
    ASSERT_EQ(Row()[0], "42");
    ASSERT_EQ(Row()[1], std::nullopt);

    const int other = db.AddCompany("98765432000110");
    const int foreign = db.AddMdfe(other, tx::ChaveAcesso("98765432000110", 5, 10000005));
    db.Exec("update mov_mdfe set NO_LOTE_MDFE = 43 where id_mdf = " + std::to_string(foreign));
    tx::Recibo r;
    r.nRec = "777";
    const std::string late = Drop(kCnpj, "000000000000042-rec.xml", tx::RetEnviMDFe(r));
    const std::string unknown = Drop(kCnpj, "000000000000043-rec.xml", tx::RetEnviMDFe(r));
    const std::string lookalike = Drop(kCnpj, "00000000000004x-rec.xml", tx::RetEnviMDFe(r));
    m->RunHandler([&] { m->BitBtn2Click(); });
    RunPass(kCnpj);
    EXPECT_EQ(WhereIs(kCnpj, late), "OK");
    EXPECT_EQ(Row()[1], "103");
    EXPECT_EQ(Row()[2], "777");
    Contadores applied;
    applied.iConfirmacaoRecebida = applied.iPedidosGerados = 1;
    EXPECT_EQ(m->counters(), applied);
    EXPECT_EQ(WhereIs(kCnpj, unknown), "Retorno");   // its lot may still come
    EXPECT_EQ(WhereIs(kCnpj, lookalike), "Retorno");
    EXPECT_EQ(db.Value("select cd_st_recebto_mdfe from mov_mdfe where id_mdf = " + std::to_string(foreign)),
              std::nullopt);

    // Eleven minutes later it is an unknown lot.
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(11);
    fs::last_write_time(Retorno(kCnpj) + unknown, old);
    ui.answers = {false};
    RunPass(kCnpj);
    EXPECT_EQ(WhereIs(kCnpj, unknown), "Erro");
    applied.iConfirmacaoErro = applied.iLotesErro = 1;
    EXPECT_EQ(m->counters(), applied);
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(WhereIs(kCnpj, lookalike), "Retorno");
}

TEST_F(LotNumber, ReceiptValuesAreWrittenWhateverTheStatus) {
    Drop(kCnpj, tx::NomeNumeroLote(key), tx::NumeroLote("0042"));
    tx::Recibo r;
    r.cStat = "225";
    r.nRec = "777";
    r.dhRecbto = "2015-03-10T14:25:30-03:00";
    r.tMed = "1";
    Drop(kCnpj, "000000000000042-rec.xml", tx::RetEnviMDFe(r));
    ui.answers = {false};
    RunPass(kCnpj);
    EXPECT_EQ(Row(), (std::vector<std::optional<std::string>>{"42", "225", "777", "2015-03-10 14:25:30.0000", "1"}));
    EXPECT_EQ(WhereIs(kCnpj, "000000000000042-rec.xml"), "Erro");
    ASSERT_EQ(ui.questions.size(), 1u);
}

TEST_F(LotNumber, EmptyReceiptNumberAndMeanTimeWriteNull) {
    Drop(kCnpj, tx::NomeNumeroLote(key), tx::NumeroLote("7"));
    tx::Recibo r;
    r.nRec = "";
    r.tMed = "";
    Drop(kCnpj, tx::NomeRecibo("7"), tx::RetEnviMDFe(r));
    RunPass(kCnpj);
    auto row = Row();
    EXPECT_EQ(row[0], "7");
    EXPECT_EQ(row[1], "103");
    EXPECT_EQ(row[2], std::nullopt);
    EXPECT_EQ(row[4], std::nullopt);
}

TEST_F(LotNumber, LookUpByTheKeysNumberFields) {
    // Another record with the same number but another numeric code is not
    // the one: both fields of the key take part.
    int other = db.AddMdfe(company, tx::ChaveAcesso(kCnpj, 123, 87654321));
    Drop(kCnpj, tx::NomeNumeroLote(key), tx::NumeroLote("5"));
    RunPass(kCnpj);
    EXPECT_EQ(db.Value("select NO_LOTE_MDFE from mov_mdfe where id_mdf = " + std::to_string(id)), "5");
    EXPECT_EQ(db.Value("select NO_LOTE_MDFE from mov_mdfe where id_mdf = " + std::to_string(other)), std::nullopt);
}

// Every company numbers its own MDF-e, so two companies share document
// numbers, and a numeric code may coincide too; both can be read in another
// company's file names on the share. A lot-number file writes only a record
// of the company whose folder holds it.
TEST_F(LotNumber, OnlyARecordOfTheFoldersCompanyIsWritten) {
    test::TempDir journal;
    platform::journal::OpenAt(journal.str());
    const std::string otherCnpj = "98765432000155";
    const int otherCompany = db.AddCompany(otherCnpj);
    // The other company's MDF-e 123 has the same numeric code as ours; its
    // MDF-e 124 has no twin here.
    const int twin = db.AddMdfe(otherCompany, tx::ChaveAcesso(otherCnpj, 123, 12345678));
    const int theirs = db.AddMdfe(otherCompany, tx::ChaveAcesso(otherCnpj, 124, 11112222));
    auto lotOf = [&](int mdf) {
        return db.Value("select NO_LOTE_MDFE from mov_mdfe where id_mdf = " + std::to_string(mdf));
    };

    // Our own 123: our record, whichever of the two the database lists first.
    const std::string ours = Drop(kCnpj, tx::NomeNumeroLote(key), tx::NumeroLote("5"));
    // A file in our folder, with our CNPJ in its key, and their 124's
    // number and code: nothing is written, and the file goes to "\Erro\".
    const std::string planted =
        Drop(kCnpj, tx::NomeNumeroLote(tx::ChaveAcesso(kCnpj, 124, 11112222)), tx::NumeroLote("6"));
    ui.answers = {false};
    RunPass(kCnpj);
    platform::journal::Close();

    EXPECT_EQ(lotOf(id), "5");
    EXPECT_EQ(lotOf(twin), std::nullopt);
    EXPECT_EQ(lotOf(theirs), std::nullopt);
    EXPECT_EQ(WhereIs(kCnpj, ours), "OK");
    EXPECT_EQ(WhereIs(kCnpj, planted), "Erro");
    EXPECT_EQ(m->counters().iLotesErro, 1);
    EXPECT_NE(journal.Read("monitor.log")
                  .find("arquivo " + planted +
                        ": o número 000000124 com o código 11112222 é de um MDF-e de outra "
                        "empresa (id_mdf " +
                        std::to_string(theirs) + "), não da empresa " + kCnpj),
              std::string::npos)
        << journal.Read("monitor.log");
}

TEST_F(LotNumber, BadLotNumbersAndReceiptsAreLeftInPlaceAndThePassGoesOn) {
    struct Case {
        const char* what;
        std::string lot;
        std::optional<tx::Recibo> receipt;
        std::optional<std::string> storedLot;   // the lot number is written before the receipt fails
    };
    tx::Recibo noInfRec;
    noInfRec.comInfRec = false;
    tx::Recibo noStatus;
    noStatus.cStat = "";
    tx::Recibo payload;
    payload.tMed = "1 where 1=1 --";
    const Case cases[] = {
        {"lot number not a number", "12a", std::nullopt, std::nullopt},
        {"lot number too wide", "4294967296", std::nullopt, std::nullopt},
        {"lot number with a separator", "../../x", std::nullopt, std::nullopt},
        {"receipt without infRec", "8", noInfRec, "8"},
        {"receipt with an empty status", "9", noStatus, "9"},
        {"receipt with a payload in tMed", "10", payload, "10"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db.Exec("update mov_mdfe set NO_LOTE_MDFE = null, cd_st_recebto_mdfe = null, qt_media_resposta_mdfe = null");
        fs::remove_all(Retorno(kCnpj));
        std::string name = Drop(kCnpj, tx::NomeNumeroLote(key), tx::NumeroLote(c.lot));
        std::string receipt;
        if (c.receipt) receipt = Drop(kCnpj, tx::NomeRecibo(c.lot), tx::RetEnviMDFe(*c.receipt));
        EXPECT_NO_THROW(RunPass(kCnpj));
        EXPECT_EQ(WhereIs(kCnpj, name), "Retorno");
        if (c.receipt) {
            EXPECT_EQ(WhereIs(kCnpj, receipt), "Retorno");
        }
        auto row = Row();
        EXPECT_EQ(row[0], c.storedLot);
        EXPECT_EQ(row[1], std::nullopt);
        EXPECT_EQ(row[4], std::nullopt);
    }
}

TEST(LotNumberStatements, ReceiptText) {
    EXPECT_EQ(InstrucaoRecibo("103", "777", ConverteDataHora("2015-03-10T14:25:30-03:00"), "1", 42),
              " update mov_mdfe set cd_st_recebto_mdfe = 103, no_recibo_mdfe = 777, dh_recebto_mdfe = "
              "'10.03.2015 14:25:30', qt_media_resposta_mdfe = 1 where id_mdf = 42");
    EXPECT_EQ(InstrucaoRecibo("103", "", ".. ", "", 1),
              " update mov_mdfe set cd_st_recebto_mdfe = 103, no_recibo_mdfe = null, dh_recebto_mdfe = '.. ', "
              "qt_media_resposta_mdfe = null where id_mdf = 1");
}

}   // namespace
}   // namespace velmora
