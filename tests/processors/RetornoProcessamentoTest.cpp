// Processing results: every outcome with the row it leaves, the counters,
// the destination and the question; printing; the pass-ending errors.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "processors/LeituraXml.h"
#include "processors/Numeros.h"
#include "processors/CompanyPass.h"
#include "processors/Pastas.h"
#include "platform/Journal.h"
#include "platform/Locale.h"
#include "processors/Processadores.h"
#include "tests/support/Engine.h"
#include "tests/support/ScopedEnv.h"
#include "tools/transmissor/Documentos.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace tx = transmissor;
using test::EngineTest;

// The company's number names its folders under the root, its record, and the CONFIGURACAO argument
// the printing tool receives, so every path built by hand below must use this same value.
const std::string kCnpj = "12345678000199";

// The month folder ("yyyymm") the printing step looks in today.
std::string ThisMonth() {
    // Read through platform::Now, so the folder follows the same clock source the tests compare
    // against, not the file system's clock.
    auto now = platform::Now();
    char month[8];
    // Zero-padded to six digits: year 2026 and month 3 give "202603"; the eight-byte buffer holds
    // those six and the terminator.
    std::snprintf(month, sizeof month, "%04d%02d", now.year, now.month);
    return month;
}

// Each test starts with one company and one MDF-e record whose access key is built from the
// company's number, 123 and 12345678; the item texts later name this record as MDF-e 123, and id
// is its id_mdf.
class ProcessingResult : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        company = db.AddCompany(kCnpj);
        key = tx::ChaveAcesso(kCnpj, 123, 12345678);
        id = db.AddMdfe(company, key);
    }
    // Stores the authorised document where the printing step looks for it.
    void StoreAuthorisedDocument() {
        // Without this file an authorised outcome ends the pass with SilentAbort, as
        // MissingAuthorisedDocument shows, so any test expecting a quiet authorisation stores it
        // first.
        db.Dir().Write("mdfe/" + kCnpj + "/Enviado/Autorizados/" + ThisMonth() + "/" + tx::NomeProcMDFe(key),
                       tx::ProcMDFe(key, "941260000000001"));
    }
    std::vector<std::optional<std::string>> Row() {
        // Columns by index: 0 lot status, 1 protocol, 2 processing time cast to text so it
        // compares as a string, 3 MDF-e status; a null column comes back as nullopt.
        return db.Row("select cd_st_lote_mdfe, NO_PROTOCOLO_MDFE, cast(DH_PROCESSA_MDFE as varchar(24)), CD_ST_MDFE "
                      "from mov_mdfe where id_mdf = " +
                      std::to_string(id));
    }
    int company = 0;
    int id = 0;
    std::string key;
};

TEST_F(ProcessingResult, EveryOutcome) {
    // Destination is the folder WhereIs reports for the dropped file; the last four numbers are
    // the three counters and the question count after this one pass.
    struct Case {
        const char* what;
        tx::Processamento doc;
        bool keyKnown;
        std::optional<std::string> lote, protocolo, status;   // expected row (nullopt: untouched/null)
        const char* destination;
        int autorizadas, confirmacaoErro, mdfeErro, questions;
    };
    // sync marks a synchronous answer; the second case shows it is handled like a processed lot.
    auto doc = [](std::string lote, std::string status, std::string nProt, bool sync = false) {
        tx::Processamento p;
        p.cStatLote = lote;
        p.cStat = status;
        p.nProt = nProt;
        p.sincrono = sync;
        return p;
    };
    // Only a lot status of exactly "104" or "100" lets the result through; then MDF-e status 100
    // writes lot, protocol and status and files under OK, while 204 writes lot and status but no
    // protocol and files under Erro. An unknown key or any other lot status, blanks or empty
    // included, writes nothing.
    const Case cases[] = {
        {"lot processed, authorised", doc("104", "100", "941260000000001"), true, "104", "941260000000001", "100", "OK",
         1, 0, 0, 0},
        {"synchronous answer, authorised", doc("104", "100", "941260000000002", true), true, "104", "941260000000002",
         "100", "OK", 1, 0, 0, 0},
        {"status 100 at the top", doc("100", "100", "941260000000003"), true, "100", "941260000000003", "100", "OK", 1,
         0, 0, 0},
        {"MDF-e rejected", doc("104", "204", ""), true, "104", std::nullopt, "204", "Erro", 0, 1, 1, 1},
        {"key not in the database", doc("104", "100", "941260000000004"), false, std::nullopt, std::nullopt,
         std::nullopt, "Erro", 0, 1, 0, 1},
        {"lot not processed", doc("105", "100", "941260000000005"), true, std::nullopt, std::nullopt, std::nullopt,
         "Erro", 0, 1, 0, 1},
        {"lot status with blanks", doc(" 104", "100", "941260000000006"), true, std::nullopt, std::nullopt,
         std::nullopt, "Erro", 0, 1, 0, 1},
        {"lot status empty", doc("", "100", "941260000000007"), true, std::nullopt, std::nullopt, std::nullopt, "Erro",
         0, 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All records are nulled, so each case starts from the same row whatever the previous case
        // wrote.
        db.Exec("update mov_mdfe set cd_st_lote_mdfe = null, NO_PROTOCOLO_MDFE = null, DH_PROCESSA_MDFE = null, "
                "CD_ST_MDFE = null");
        // Counts are compared per case, not summed, after this handler runs; questions are cleared
        // afterwards so only the pass's own are counted.
        m->RunHandler([&] { m->BitBtn2Click(); });
        ui.questions.clear();
        tx::Processamento p = c.doc;
        // A key made from another company's number matches no record, which is how the unknown-key
        // case reaches Erro.
        p.chMDFe = c.keyKnown ? key : tx::ChaveAcesso("99999999000199", 1, 1);
        // Stored again each case, because an authorised outcome prints and the printing step needs
        // the document to exist.
        StoreAuthorisedDocument();
        std::string name = Drop(kCnpj, "419000000000001-pro-rec.xml", tx::RetornoProcessamento(p));

        RunPass(kCnpj);

        auto row = Row();
        EXPECT_EQ(row[0], c.lote);
        EXPECT_EQ(row[1], c.protocolo);
        EXPECT_EQ(row[3], c.status);
        if (c.status) {
            // Checked only where a status was written; the first 19 characters keep "yyyy-mm-dd
            // hh:mm:ss" and drop the fraction the cast appends.
            EXPECT_EQ(row[2].value_or("").substr(0, 19), "2026-12-10 10:16:00");
        }
        EXPECT_EQ(WhereIs(kCnpj, name), c.destination);
        EXPECT_EQ(m->counters().iMDFeAutorizada, c.autorizadas);
        EXPECT_EQ(m->counters().iConfirmacaoErro, c.confirmacaoErro);
        EXPECT_EQ(m->counters().iMDFeErro, c.mdfeErro);
        EXPECT_EQ(ui.questions.size(), static_cast<size_t>(c.questions));
        // Emptying both destination folders lets the next case's file, dropped under the same
        // name, be found only where that case's pass put it.
        fs::remove_all(Folder(kCnpj, "Retorno/OK"));
        fs::remove_all(Folder(kCnpj, "Erro"));
    }
}

TEST_F(ProcessingResult, StatementTextAndTheSettleTimeBeforeATurn) {
    // Lot, protocol and status go in unquoted and only the time is quoted; the second call shows
    // an empty protocol or status becoming null.
    EXPECT_EQ(InstrucaoProtocolo("104", "941260000000001", "10.03.2015 14:25:30", "100", 42),
              " update mov_mdfe set cd_st_lote_mdfe = 104, NO_PROTOCOLO_MDFE = 941260000000001, DH_PROCESSA_MDFE = "
              "'10.03.2015 14:25:30', CD_ST_MDFE = 100 where id_mdf = 42");
    EXPECT_EQ(InstrucaoProtocolo("104", "", "10.03.2015 14:25:30", "", 7),
              " update mov_mdfe set cd_st_lote_mdfe = 104, NO_PROTOCOLO_MDFE = null, DH_PROCESSA_MDFE = "
              "'10.03.2015 14:25:30', CD_ST_MDFE = null where id_mdf = 7");

    tx::Processamento p;
    // No record carries this key, so each result here goes to Erro and asks one question, answered
    // no for each of the two passes.
    p.chMDFe = tx::ChaveAcesso("99999999000199", 1, 1);
    // Written a minute ago: taken at once, as a backlog is.
    Drop(kCnpj, "1-pro-rec.xml", tx::RetornoProcessamento(p));
    ui.answers = {false, false};
    RunPass(kCnpj);
    // A file dropped the usual way is already past the three-second settle age, so the pass takes
    // it without sleeping.
    EXPECT_EQ(ui.slept, std::chrono::milliseconds(0));
    EXPECT_EQ(WhereIs(kCnpj, "1-pro-rec.xml"), "Erro");
    // Just written: the transmitter may still be at it, so the turn waits
    // until the file is three seconds old, and no longer.
    DropFresh(kCnpj, "2-pro-rec.xml", tx::RetornoProcessamento(p));
    RunPass(kCnpj);
    // A fresh file waits just under three seconds, enough to reach three seconds of age.
    EXPECT_GT(ui.slept, std::chrono::milliseconds(2000));
    EXPECT_LE(ui.slept, std::chrono::milliseconds(3000));
    EXPECT_EQ(WhereIs(kCnpj, "2-pro-rec.xml"), "Erro");
}

TEST_F(ProcessingResult, NoPassWaitsForJunkOrTheFutureAndItsWaitsAreBounded) {
    tx::Processamento p;
    p.chMDFe = tx::ChaveAcesso("99999999000199", 1, 1);   // no record: each goes to "\\Erro\\"
    // Taken from the file clock and an hour ahead, so the timestamps set below lie in the future.
    const auto future = fs::file_time_type::clock::now() + std::chrono::hours(1);
    // Junk that is not the MDF-e's, and results whose clock runs an hour
    // ahead: neither makes the pass sleep.
    for (int i = 0; i < 5; ++i) {
        // Content that is not a processing result is left in Retorno, not sent to Erro, and asks
        // no question.
        const std::string junk = DropFresh(kCnpj, "lixo" + std::to_string(i) + "-pro-rec.xml", "lixo");
        fs::last_write_time(Retorno(kCnpj) + junk, future);
        const std::string ahead = DropFresh(kCnpj, std::to_string(i) + "-pro-rec.xml", tx::RetornoProcessamento(p));
        fs::last_write_time(Retorno(kCnpj) + ahead, future);
    }
    // Five answers, one for each keyless result; the junk files ask none.
    ui.answers = std::deque<bool>(5, false);
    RunPass(kCnpj);
    // A future timestamp does not count as fresh, or the pass would sleep for the hour.
    EXPECT_EQ(ui.slept, std::chrono::milliseconds(0));
    EXPECT_EQ(WhereIs(kCnpj, "lixo0-pro-rec.xml"), "Retorno");
    EXPECT_EQ(WhereIs(kCnpj, "4-pro-rec.xml"), "Erro");

    // Five results just written: the pass waits for them to settle, but no
    // more than its budget in all, so the exit check still comes in time.
    for (int i = 5; i < 10; ++i) DropFresh(kCnpj, std::to_string(i) + "-pro-rec.xml", tx::RetornoProcessamento(p));
    ui.answers = std::deque<bool>(5, false);
    RunPass(kCnpj);
    EXPECT_GT(ui.slept, std::chrono::milliseconds(0));
    // Five fresh files would each need almost three seconds alone, yet the total sleep stays
    // within kMaxSettleWaitPerPass.
    EXPECT_LE(ui.slept, kMaxSettleWaitPerPass);
}

TEST_F(ProcessingResult, MissingProtocolContainerLeavesTheFileInPlace) {
    tx::Processamento p;
    p.chMDFe = key;
    // Without the protMDFe container the pass does not throw; the result stays in Retorno for a
    // later pass and the status stays null.
    p.comProtMDFe = false;
    std::string name = Drop(kCnpj, "1-pro-rec.xml", tx::RetornoProcessamento(p));
    EXPECT_NO_THROW(RunPass(kCnpj));
    EXPECT_EQ(WhereIs(kCnpj, name), "Retorno");
    EXPECT_EQ(Row()[3], std::nullopt);
}

TEST_F(ProcessingResult, MissingAuthorisedDocumentWarnsThenAbandonsThePassSilently) {
    tx::Processamento p;
    p.chMDFe = key;
    std::string name = Drop(kCnpj, "1-pro-rec.xml", tx::RetornoProcessamento(p));
    // No authorised document was stored, so printing fails after the row is written and filed;
    // SilentAbort then ends the pass.
    EXPECT_THROW(RunPass(kCnpj), SilentAbort);

    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string month = ThisMonth();
    // Root() followed by backslash separators and the file name MDFe<key>-procMDFe.xml, this
    // month's folder being where the document was looked for.
    std::string path = Root() + kCnpj + "\\Enviado\\Autorizados\\" + month + "\\MDFe" + key + "-procMDFe.xml";
    EXPECT_EQ(ui.messages[0].title, "Atenção");
    EXPECT_EQ(ui.messages[0].icon, Icon::Warning);
    // The warning text is matched character for character.
    EXPECT_EQ(ui.messages[0].text, "O arquivo de NFe \"" + path + " não foi encontrado.\r\nNão pode imprimir o MDFe.");
    // The authorisation stays written, filed and counted.
    EXPECT_EQ(Row()[3], "100");
    EXPECT_EQ(WhereIs(kCnpj, name), "OK");
    EXPECT_EQ(m->counters().iMDFeAutorizada, 1);
}

TEST_F(ProcessingResult, PrintingStartsTheToolWithItsParameterTextAndFindsTheDocumentByMonth) {
    // The printing tool's fixed Windows path resolves through the drive map.
    test::TempDir wine;
    // dosdevices/c: links to drive_c, so the tool's fixed c: path resolves inside the temporary
    // folder.
    fs::create_directories(wine.path() / "dosdevices");
    fs::create_directories(wine.path() / "drive_c/unimake/uninfe");
    fs::create_directories(wine.path() / "drive_c/unimake/unidanfe");
    fs::create_directory_symlink(wine.path() / "drive_c", wine.path() / "dosdevices/c:");
    std::string record = wine.str() + "args.txt";
    // The script writes its working directory and each argument in brackets to a temporary name,
    // then renames it, so the test never reads a half-written record.
    wine.Write("drive_c/unimake/uninfe/unidanfe.exe",
               "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > " + record + ".tmp && mv " +
                   record + ".tmp " + record + "\n");
    fs::permissions(wine.path() / "drive_c/unimake/uninfe/unidanfe.exe", fs::perms::owner_all);
    // WINEPREFIX is set only while prefix is in scope.
    test::ScopedEnv prefix("WINEPREFIX", wine.path().string());

    // A root with blanks in it stays inside the quotes of ARQUIVO.
    std::string root = db.Dir().str() + "raiz com brancos/";
    fs::create_directories(root);
    db.SetRootFolder(root);

    // An MDF-e emitted in November 2026 (the key's "2611") and authorised
    // later: the transmitter filed its document under the month of emission.
    std::string lastMonthKey = tx::ChaveAcesso(kCnpj, 124, 12345679);
    lastMonthKey.replace(2, 4, "2611");
    db.AddMdfe(company, lastMonthKey);
    struct Case {
        std::string key;
        std::string month;   // where the document was filed
    } cases[] = {{key, ThisMonth()}, {lastMonthKey, "202611"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.month);
        // Removing the record first means the wait below sees only this case's run.
        fs::remove(record);
        db.Dir().Write("raiz com brancos/" + kCnpj + "/Enviado/Autorizados/" + c.month + "/MDFe" + c.key +
                           "-procMDFe.xml",
                       tx::ProcMDFe(c.key, "1"));
        tx::Processamento p;
        p.chMDFe = c.key;
        db.Dir().Write("raiz com brancos/" + kCnpj + "/Retorno/1-pro-rec.xml", tx::RetornoProcessamento(p));
        // The company's folders are made under the new root before the pass is called directly
        // with that root.
        CriaPastas(root, kCnpj);
        m->ProcessaPastaRetorno(root, CompanyOf(kCnpj));

        // The tool may finish after the pass returns, so the record is polled for up to 100 × 50
        // ms, five seconds.
        for (int i = 0; i < 100 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(record);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::string document = root + kCnpj + "\\Enviado\\Autorizados\\" + c.month + "\\MDFe" + c.key + "-procMDFe.xml";
        // The working directory is the unidanfe folder reached through the c: link; the four
        // arguments are the document's Windows-style path, one copy, SAIDAERROS=A and the company
        // as CONFIGURACAO.
        EXPECT_EQ(text, fs::canonical(wine.path() / "drive_c/unimake/unidanfe").string() + "\n[ARQUIVO=" + document +
                            "]\n[COPIAS=1]\n[SAIDAERROS=A]\n[CONFIGURACAO=" + kCnpj + "]\n");
        EXPECT_TRUE(ui.messages.empty());
    }
}

// The printing tool missing on this workstation: the authorisation is
// applied and filed, and the MDF-e that did not come out is named in the
// journal, on the state line and in Pendências until the tool is put in
// place, when it is printed, once.
TEST_F(ProcessingResult, AnAuthorisationTheToolCannotPrintIsNamedAndPrintedOnceTheToolIsThere) {
    test::TempDir wine, journal;
    // The journal goes to a temporary folder so monitor.log can be read at the end.
    platform::journal::OpenAt(journal.str());
    fs::create_directories(wine.path() / "dosdevices");
    fs::create_directories(wine.path() / "drive_c/unimake/uninfe");
    fs::create_directories(wine.path() / "drive_c/unimake/unidanfe");
    fs::create_directory_symlink(wine.path() / "drive_c", wine.path() / "dosdevices/c:");
    test::ScopedEnv prefix("WINEPREFIX", wine.path().string());
    StoreAuthorisedDocument();
    tx::Processamento p;
    p.chMDFe = key;
    const std::string name = Drop(kCnpj, "1-pro-rec.xml", tx::RetornoProcessamento(p));
    // The prefix has the drive but no tool yet, so printing cannot start.
    m->ProcessaEmpresas();

    const std::string why = "o programa de impressão c:\\unimake\\uninfe\\unidanfe.exe não existe nesta estação";
    const std::string item = "MDF-e 123 autorizado e não impresso nesta estação: " + why;
    EXPECT_EQ(WhereIs(kCnpj, name), "OK");
    EXPECT_EQ(m->counters().iMDFeAutorizada, 1);
    EXPECT_EQ(ui.status, item);
    ASSERT_EQ(ui.pending.size(), 1u);
    EXPECT_EQ(ui.pending[0].text, "Empresa " + kCnpj + ": " + item);
    // The pending item is raised as an alarm, while no message box is shown.
    EXPECT_TRUE(ui.pending[0].alarm);
    EXPECT_TRUE(ui.messages.empty());

    // The tool arrives; the next look (not before the interval) prints it.
    const std::string record = wine.str() + "args.txt";
    // Appending with >> keeps every run's arguments, so a second print would leave a second
    // ARQUIVO line.
    wine.Write("drive_c/unimake/uninfe/unidanfe.exe", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> " + record + "\n");
    fs::permissions(wine.path() / "drive_c/unimake/uninfe/unidanfe.exe", fs::perms::owner_all);
    m->ProcessaEmpresas();
    // A look right after the tool appears does not retry yet.
    EXPECT_FALSE(fs::exists(record));
    ui.MoveClock(std::chrono::seconds(31));
    m->ProcessaEmpresas();
    for (int i = 0; i < 100 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_NE(wine.Read("args.txt").find("ARQUIVO="), std::string::npos);
    EXPECT_EQ(ui.status, "");
    // The state line empties and no alarm remains, whether or not Pendências keeps an item.
    EXPECT_TRUE(ui.pending.empty() || !ui.pending[0].alarm);
    // Printed once: later looks start nothing more.
    ui.MoveClock(std::chrono::seconds(31));
    m->ProcessaEmpresas();
    // The wait gives any print started by this look time to write before the record is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const std::string args = wine.Read("args.txt");
    // The first and last ARQUIVO at the same position means exactly one print.
    EXPECT_EQ(args.find("ARQUIVO="), args.rfind("ARQUIVO="));
    // Closed before monitor.log is read, as the other journal tests do.
    platform::journal::Close();
    const std::string log = journal.Read("monitor.log");
    EXPECT_NE(log.find("MDF-e 123 (id_mdf " + std::to_string(id) + ", empresa " + kCnpj +
                       ") autorizado e não impresso: " + why),
              std::string::npos);
    EXPECT_NE(log.find("impresso, após a falha anterior"), std::string::npos);
}

TEST_F(ProcessingResult, PayloadInAnUnquotedValueNeverReachesTheDatabase) {
    tx::Processamento p;
    p.chMDFe = key;
    // Pasted unquoted into the statement, this protocol text would set every record's status to
    // 999.
    p.nProt = "1, CD_ST_MDFE = 999 where 1=1 --";
    std::string name = Drop(kCnpj, "1-pro-rec.xml", tx::RetornoProcessamento(p));
    EXPECT_NO_THROW(RunPass(kCnpj));
    EXPECT_EQ(WhereIs(kCnpj, name), "Retorno");
    EXPECT_EQ(Row()[3], std::nullopt);
    // No record in the table gained a status, not only this one.
    EXPECT_EQ(db.Value("select count(*) from mov_mdfe where CD_ST_MDFE is not null"), "0");
}

}   // namespace
}   // namespace velmora
