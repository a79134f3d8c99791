// Result files the transmitter should never write, and some it may, through
// a real company pass on a real database: empty, cut short, binary, huge,
// deeply nested, other encodings, odd names. Whatever comes, the pass must
// not crash, every file must end in exactly one of "\Retorno\",
// "\Retorno\OK\" and "\Erro\", and a file the pass cannot handle stays in
// "\Retorno\" with nothing written for it.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "platform/Journal.h"
#include "processors/Pastas.h"
#include "tests/robustness/Tabelas.h"
#include "tests/support/Engine.h"
#include "tests/support/TempDir.h"
#include "tools/transmissor/Documentos.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace tx = transmissor;

const std::string kCnpj = "12345678000199";
const std::string kNs = tx::kNamespace;

// Deterministic bytes of every value, NULs and line ends included.
std::string Garbage(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
    return bytes;
}

std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// `length` characters (not bytes): blanks, quotes and accented letters
// first, then filler, so that a name stays within the 255 bytes a Linux
// file name may have.
std::string Filler(size_t length) {
    const std::string odd = "c\xC3\xB3pia 'nova' (A\xC3\xA7\xC3\xA3o) ";   // cópia 'nova' (Ação)
    std::string text = odd;
    for (size_t chars = 20; chars < length; ++chars) text += 'x';
    return text;
}

class BadInput : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        company = db.AddCompany(kCnpj);
        key = tx::ChaveAcesso(kCnpj, 77, 12121212);
        id = db.AddMdfe(company, key);
        other = db.AddMdfe(company, tx::ChaveAcesso(kCnpj, 78, 13131313));
        db.AddDriver(id, 1);
        db.AddDriver(other, 1);
        look = std::make_unique<test::Session>(db.Location());
        CriaPastas(Root(), kCnpj);
    }
    void TearDown() override {
        look.reset();
        EngineTest::TearDown();
    }

    struct Outcome {
        bool left = false;                  // left in the return folder on an error of its own, named on the state line
        std::vector<std::string> changed;   // "mov_mdfe 1", ...
    };
    // One cycle over the one company; a file left on an error of its own is
    // named on the state line, and the cycle never fails for it.
    Outcome Pass() {
        auto before = test::LeTabelas(*look);
        Outcome outcome;
        m->ProcessaEmpresas();
        outcome.left = m->StopLine().rfind("Deixado em Retorno: ", 0) == 0;
        outcome.changed = test::LinhasMudadas(before, test::LeTabelas(*look));
        return outcome;
    }
    // Back to an empty exchange tree and untouched records.
    void Reset() {
        for (const char* sub : {"Retorno", "Retorno/OK", "Erro"})
            for (const auto& entry : fs::directory_iterator(Folder(kCnpj, sub)))
                if (entry.is_regular_file()) fs::remove(entry.path());
        db.Exec("update mov_mdfe set NO_LOTE_MDFE = null, cd_st_recebto_mdfe = null, no_recibo_mdfe = null, "
                "dh_recebto_mdfe = null, qt_media_resposta_mdfe = null, cd_st_lote_mdfe = null, "
                "NO_PROTOCOLO_MDFE = null, DH_PROCESSA_MDFE = null, CD_ST_MDFE = null, NO_PROTOCOLO_ENC_MDFE = null, "
                "DH_PROCESSA_ENC_MDFE = null, CD_ST_ENC_MDFE = null");
        m->RunHandler([&] { m->BitBtn2Click(); });
        ui.questions.clear();
    }
    std::string Row(int mdf) const { return "mov_mdfe " + std::to_string(mdf); }

    std::string Closing(const std::string& chMDFe) const {
        tx::Evento e;
        e.chMDFe = chMDFe;
        return tx::RetEventoMDFe(e);
    }
    std::string Status() const {
        tx::Situacao s;
        s.chMDFe = key;
        return tx::RetConsSitMDFe(s);
    }
    std::string Processed() const {
        tx::Processamento p;
        p.chMDFe = key;
        p.cStat = "110";   // denied: written, filed in "\Erro\", nothing to print
        return tx::RetornoProcessamento(p);
    }

    int company = 0, id = 0, other = 0;
    std::string key;
    std::unique_ptr<test::Session> look;
};

TEST_F(BadInput, EveryFileEndsInOneFolderAndOnlyAppliedFilesWrite) {
    struct File {
        std::string name, content;
        const char* where;   // "Retorno", "OK", "Erro"
    };
    struct Case {
        const char* what;
        File file;
        bool left;
        std::vector<std::string> changed;
        std::optional<File> receipt = std::nullopt;   // a lot's receipt beside a lot-number file
    };
    const std::string closing = Closing(key);
    const std::string status = Status();
    const std::string lotFile = tx::NomeNumeroLote(key);
    const std::string lot = tx::NumeroLote("42");
    const std::string receiptName = tx::NomeRecibo("42");
    tx::Recibo r;
    const std::string receipt = tx::RetEnviMDFe(r);
    auto half = [](const std::string& text) { return text.substr(0, text.size() / 2); };
    auto withProt = [&](const std::string& nProt) {
        tx::Evento e;
        e.chMDFe = key;
        e.nProt = nProt;
        return tx::RetEventoMDFe(e);
    };
    std::string cp1252 = closing;
    cp1252.replace(cp1252.find("Evento registrado"), 17, "Rejei\xE7\xE3o registrada");
    cp1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + cp1252;
    std::string keyIn1252 = closing;
    keyIn1252.replace(keyIn1252.find(key), 4, "\xE7\xE3o ");

    const Case cases[] = {
        // Empty files: a name that says MDF-e makes the empty file a
        // document that cannot be read; any other name fails the MDF-e test.
        {"empty lot-number file", {lotFile, "", "Retorno"}, true, {}},
        {"empty processing result", {"1-pro-rec.xml", "", "Retorno"}, false, {}},
        {"empty event result", {tx::NomeEvento(key), "", "Retorno"}, true, {}},
        {"empty status result", {tx::NomeSituacao(key), "", "Retorno"}, false, {}},
        {"empty receipt error (no MDF-e test)", {"000000000000001-rec.err", "", "Erro"}, false, {}},
        {"empty event error named MDF-e", {"MDFe" + key + "-eve.err", "", "Erro"}, false, {}},
        {"empty status error not named MDF-e", {"1-sit.err", "", "Retorno"}, false, {}},
        {"empty receipt: read as not there yet",
         {lotFile, lot, "OK"},
         false,
         {Row(id)},
         File{receiptName, "", "Retorno"}},

        // Cut short.
        {"truncated lot-number file", {lotFile, half(lot), "Retorno"}, true, {}},
        {"truncated processing result", {"1-pro-rec.xml", half(Processed()), "Retorno"}, true, {}},
        {"truncated event result", {tx::NomeEvento(key), half(closing), "Retorno"}, true, {}},
        {"truncated status result", {tx::NomeSituacao(key), half(status), "Retorno"}, true, {}},
        // The lot number is stored and committed before the receipt is read.
        {"truncated receipt", {lotFile, lot, "Retorno"}, true, {Row(id)}, File{receiptName, half(receipt), "Retorno"}},

        // Binary garbage.
        {"garbage lot-number file", {lotFile, Garbage(4096, 1), "Retorno"}, true, {}},
        {"garbage event result", {tx::NomeEvento(key), Garbage(4096, 2), "Retorno"}, true, {}},
        {"garbage status result", {tx::NomeSituacao(key), Garbage(4096, 3), "Retorno"}, false, {}},
        {"garbage behind an MDF-e first line",
         {tx::NomeSituacao(key), "<retConsSitMDFe xmlns=\"" + kNs + "\">\n" + Garbage(4096, 4), "Retorno"},
         true,
         {}},
        {"garbage receipt error", {"000000000000001-rec.err", Garbage(4096, 5), "Erro"}, false, {}},

        // Byte-order marks and other encodings.
        {"event result behind a UTF-8 BOM", {tx::NomeEvento(key), "\xEF\xBB\xBF" + closing, "OK"}, false, {Row(id)}},
        {"status result behind a UTF-8 BOM", {tx::NomeSituacao(key), "\xEF\xBB\xBF" + status, "OK"}, false, {Row(id)}},
        {"event result in UTF-16", {tx::NomeEvento(key), Utf16Le(closing), "OK"}, false, {Row(id)}},
        // Read as single bytes, a UTF-16 first line does not carry the
        // namespace: the file fails the MDF-e test.
        {"status result in UTF-16", {tx::NomeSituacao(key), Utf16Le(status), "Retorno"}, false, {}},
        {"Windows-1252 text where nothing reads it", {tx::NomeEvento(key), cp1252, "OK"}, false, {Row(id)}},
        {"Windows-1252 text in the key", {tx::NomeEvento(key), keyIn1252, "Erro"}, false, {}},
        {"text where a number goes", {tx::NomeEvento(key), withProt("1, CD_ST_MDFE = 9"), "Retorno"}, true, {}},
        {"quotes where a number goes", {tx::NomeEvento(key), withProt("1' or '1'='1"), "Retorno"}, true, {}},

        // Names with blanks, quotes, accents, bytes that are not UTF-8, and
        // 250 characters.
        {"blanks, quotes and accents", {"MDFe" + key + " " + Filler(20) + "-eve.xml", closing, "OK"}, false, {Row(id)}},
        {"a double quote, which no Windows name has", {"MDFe\"" + key + "-eve.xml", closing, "Retorno"}, false, {}},
        {"a quote that would end the key's literal",
         {"MDFe'; delete from mov_mdfe where ''='-eve.xml", Closing(""), "Erro"},
         false,
         {}},
        // Not UTF-8: the name a Windows client is shown is another one.
        {"a Windows-1252 byte in the name", {"MDFe\xE7" + key + "-eve.xml", closing, "Retorno"}, false, {}},
        {"a name ending in a dot", {"MDFe" + key + "-eve.xml.", closing, "Retorno"}, false, {}},
        {"a name ending in a blank", {"MDFe" + key + "-eve.xml ", closing, "Retorno"}, false, {}},
        {"250 characters, key from the name",
         {"MDFe" + Filler(250 - 60) + "MDFe" + key + "-eve.xml", Closing(""), "OK"},
         false,
         {Row(id)}},
        {"250 characters, status result", {Filler(250 - 52) + key + "-sit.xml", status, "OK"}, false, {Row(id)}},
        {"250 characters, lot-number file", {"MDFe" + Filler(250 - 64) + lotFile, lot, "OK"}, false, {Row(id)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Drop(kCnpj, c.file.name, c.file.content);
        if (c.receipt) Drop(kCnpj, c.receipt->name, c.receipt->content);
        Outcome outcome = Pass();
        EXPECT_EQ(outcome.left, c.left);
        EXPECT_EQ(WhereIs(kCnpj, c.file.name), c.file.where);
        if (c.receipt) {
            EXPECT_EQ(WhereIs(kCnpj, c.receipt->name), c.receipt->where);
        }
        EXPECT_EQ(outcome.changed, c.changed);
    }
}

TEST_F(BadInput, FiftyMegabyteDocumentsAreNeverReadAndStayWhereTheyAre) {
    const std::string big(50u << 20, 'a');
    tx::Evento e;
    e.chMDFe = key;
    e.xMotivo = big;   // the text nobody reads
    Drop(kCnpj, tx::NomeEvento(key), tx::RetEventoMDFe(e));
    // One line of 50 MB: the MDF-e test reads its first kilobytes only.
    std::string status = Status();
    status.insert(status.find("<tpAmb>"), "<!--" + big + "-->");
    Drop(kCnpj, tx::NomeSituacao(key), status);

    // No result is that large: both are left in place and named, and
    // nothing is written.
    Outcome outcome = Pass();
    EXPECT_TRUE(outcome.left);
    EXPECT_NE(m->StopLine().find("(+1)"), std::string::npos) << m->StopLine();
    EXPECT_EQ(WhereIs(kCnpj, tx::NomeEvento(key)), "Retorno");
    EXPECT_EQ(WhereIs(kCnpj, tx::NomeSituacao(key)), "Retorno");
    EXPECT_TRUE(outcome.changed.empty());
    EXPECT_EQ(m->counters(), Contadores{});
}

// A value of 15 MB where a protocol number belongs (the file itself is a
// result's size): it is quoted, never copied, into the error, the journal and
// the state line; the file stays, and is read again after a growing interval
// rather than at every tick, at once when it changes.
TEST_F(BadInput, AValueOfMegabytesIsQuotedShortAndItsFileIsNotReadAtEveryTick) {
    test::TempDir journal;
    platform::journal::OpenAt(journal.str());
    tx::Processamento p;
    p.chMDFe = key;
    std::string document = tx::RetornoProcessamento(p);
    const std::string nProt = "<nProt>" + p.nProt + "</nProt>";
    document.replace(document.find(nProt), nProt.size(), "<nProt>" + std::string(15u << 20, '9') + "</nProt>");
    const std::string name = Drop(kCnpj, "419000000000001-pro-rec.xml", document);
    auto timesRead = [&] { return std::count(ui.fileNames.begin(), ui.fileNames.end(), name); };

    Outcome outcome = Pass();
    EXPECT_TRUE(outcome.left);
    EXPECT_TRUE(outcome.changed.empty());
    EXPECT_EQ(WhereIs(kCnpj, name), "Retorno");
    EXPECT_LT(m->StopLine().size(), 600u);
    EXPECT_NE(m->StopLine().find(std::string(100, '9') + "… (15728640 bytes)"), std::string::npos)
        << m->StopLine().substr(0, 600);
    EXPECT_EQ(timesRead(), 1);

    // Tried again 5 s after, then 10 s after that, 20 s..., never at every
    // tick; meanwhile the state line keeps naming it.
    const std::string line = m->StopLine();
    struct Step {
        int seconds;   // the clock moved before the cycle
        int read;      // times read so far
    } steps[] = {{0, 1}, {4, 1}, {1, 2}, {5, 2}, {5, 3}, {10, 3}, {10, 4}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.seconds);
        ui.MoveClock(std::chrono::seconds(step.seconds));
        Pass();
        EXPECT_EQ(timesRead(), step.read);
        EXPECT_EQ(m->StopLine(), line);
    }
    // Rewritten by its writer: read at once, and applied.
    p.cStat = "110";
    Drop(kCnpj, name, tx::RetornoProcessamento(p));
    ui.answers = {false};
    outcome = Pass();
    EXPECT_EQ(timesRead(), 5);
    EXPECT_EQ(WhereIs(kCnpj, name), "Erro");
    EXPECT_EQ(outcome.changed, std::vector<std::string>{Row(id)});

    platform::journal::Close();
    const std::string log = journal.Read("monitor.log");
    EXPECT_LT(log.size(), 4000u);
    EXPECT_EQ(log.find(std::string(101, '9')), std::string::npos);
}

// While a file is in hand, someone puts a link to another folder in the
// place of "Retorno": the pass goes on with the folders it holds. What the
// link leads to is neither read, moved nor counted, and the files of the
// real folder still reach "Erro".
TEST_F(BadInput, ARetornoSwappedForALinkDuringAPassChangesNothing) {
    Drop(kCnpj, "MDFe1-eve.err", "um");
    Drop(kCnpj, "MDFe2-eve.err", "dois");
    test::TempDir outside;
    outside.Write("MDFe3-eve.err", "de fora");
    ui.AtFileName([&] {
        fs::rename(Folder(kCnpj, "Retorno"), Folder(kCnpj, "Retorno.velho"));
        fs::create_directory_symlink(outside.path(), Folder(kCnpj, "Retorno"));
    });
    ui.answers = {false};
    Outcome outcome = Pass();
    EXPECT_EQ(outside.Read("MDFe3-eve.err"), "de fora");
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(db.Dir().Read("mdfe/" + kCnpj + "/Erro/MDFe1-eve.err"), "um");
    EXPECT_EQ(db.Dir().Read("mdfe/" + kCnpj + "/Erro/MDFe2-eve.err"), "dois");
    EXPECT_FALSE(fs::exists(Folder(kCnpj, "Erro/MDFe3-eve.err")));
    EXPECT_EQ(m->counters().iConsultasMDFeErro, 2);
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(outcome.changed.empty());

    // From the next cycle on the company is refused, and nothing is made
    // where the link leads.
    Pass();
    EXPECT_EQ(m->StopLine().rfind("Parado: empresa " + kCnpj + ": A pasta ", 0), 0u) << m->StopLine();
    EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
}

// Runs `work` on a thread whose stack is far too small for a recursion over
// 100,000 levels, so that any code that recursed over the document's depth
// (parsing, reading, freeing) would crash here instead of passing quietly.
void OnSmallStack(size_t bytes, const std::function<void()>& work) {
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attributes, bytes), 0);
    pthread_t thread;
    auto run = [](void* arg) -> void* {
        (*static_cast<const std::function<void()>*>(arg))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

TEST_F(BadInput, LinksFifosAndGiantFilesAreNeverFollowedReadOrWaitedFor) {
    // A lot whose receipt name (taken from the file's content) is a FIFO:
    // an ordinary open would wait for a writer for ever.
    Drop(kCnpj, tx::NomeNumeroLote(key), tx::NumeroLote("42"));
    ASSERT_EQ(mkfifo((Retorno(kCnpj) + tx::NomeRecibo("42")).c_str(), 0600), 0);
    // Links named like results: to a device that never ends, and to a
    // closing result outside the tree.
    const std::string key2 = tx::ChaveAcesso(kCnpj, 77, 17171717);
    db.AddMdfe(company, key2);
    fs::create_symlink("/dev/zero", Retorno(kCnpj) + tx::NomeEvento(key2));
    test::TempDir outside;
    const std::string target = outside.Write("fechamento.xml", Closing(key));
    fs::create_symlink(target, Retorno(kCnpj) + tx::NomeSituacao(key));
    // A sparse file of 4 GB named like a result of the MDF-e.
    const std::string giant = Drop(kCnpj, "MDFe" + key2 + "-pro-rec.xml", "<x/>");
    fs::resize_file(Retorno(kCnpj) + giant, 4ull << 30);

    Outcome outcome = Pass();
    // The lot goes through as one whose receipt has not come yet.
    EXPECT_EQ(WhereIs(kCnpj, tx::NomeNumeroLote(key)), "OK");
    EXPECT_TRUE(fs::is_fifo(Retorno(kCnpj) + tx::NomeRecibo("42")));
    EXPECT_EQ(outcome.changed, std::vector<std::string>{Row(id)});
    // The links stay links where they were, and what they point at is as
    // it was; the giant file is left and named.
    EXPECT_TRUE(fs::is_symlink(Retorno(kCnpj) + tx::NomeEvento(key2)));
    EXPECT_TRUE(fs::is_symlink(Retorno(kCnpj) + tx::NomeSituacao(key)));
    EXPECT_EQ(outside.Read("fechamento.xml"), Closing(key));
    EXPECT_EQ(WhereIs(kCnpj, giant), "Retorno");
    EXPECT_TRUE(outcome.left);
    EXPECT_NE(m->StopLine().find(giant), std::string::npos) << m->StopLine();
}

TEST_F(BadInput, DeeplyNestedElementsNeverRecurseOnTheStack) {
    constexpr int kDepth = 100000;
    std::string open, close;
    for (int i = 0; i < kDepth; ++i) {
        open += "<a>";
        close += "</a>";
    }
    // Well formed: the depth sits beside what the processor reads.
    std::string deep = Closing(key);
    deep.insert(deep.find("</retEventoMDFe>"), open + "x" + close);
    // Never closed: the parser gives up at the end, with 100,000 open
    // elements to free.
    std::string unclosed = Closing(tx::ChaveAcesso(kCnpj, 78, 13131313));
    unclosed.insert(unclosed.find("<infEvento"), open);
    unclosed.resize(unclosed.find("</retEventoMDFe>"));

    Drop(kCnpj, tx::NomeEvento(key), deep);
    Outcome first;
    OnSmallStack(1u << 20, [&] { first = Pass(); });
    EXPECT_FALSE(first.left);
    EXPECT_EQ(WhereIs(kCnpj, tx::NomeEvento(key)), "OK");
    EXPECT_EQ(first.changed, std::vector<std::string>{Row(id)});

    const std::string name = tx::NomeEvento(tx::ChaveAcesso(kCnpj, 78, 13131313));
    Drop(kCnpj, name, unclosed);
    Outcome second;
    OnSmallStack(1u << 20, [&] { second = Pass(); });
    EXPECT_TRUE(second.left);
    EXPECT_EQ(WhereIs(kCnpj, name), "Retorno");
    EXPECT_TRUE(second.changed.empty());
}

TEST_F(BadInput, ANameWithABackslashNeverLeavesItsFolder) {
    // On a Linux share a name can hold "\\". Composed into a Windows path
    // it would climb out of the company's tree, to a file of the same kind.
    const std::string crafted = "a\\..\\..\\..\\outside-rec.err";
    fs::create_directories(Retorno(kCnpj) + "a");
    Drop(kCnpj, crafted, "x");
    std::ofstream(Root() + "outside-rec.err") << "not the monitor's";
    Outcome outcome = Pass();
    EXPECT_FALSE(outcome.left);
    EXPECT_EQ(WhereIs(kCnpj, crafted), "Retorno");
    EXPECT_TRUE(fs::is_regular_file(Root() + "outside-rec.err"));
    EXPECT_EQ(m->counters(), Contadores{});
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_TRUE(outcome.changed.empty());
}

// A double quote is no part of a root: Windows cannot name a folder so, and
// the root reaches the printing tool's quoted parameters (refused, see
// tests/monitor/BacklogTest.cpp).
TEST_F(BadInput, ARootFolderWithBlanksApostrophesAndAccents) {
    const std::string root = Root() + "Pasta 'MDF-e' (Ação) n\xC2\xBA 1/";
    fs::create_directories(root);
    db.SetRootFolder(root);
    CriaPastas(root, kCnpj);
    std::ofstream(root + kCnpj + "/Retorno/" + tx::NomeEvento(key), std::ios::binary) << Closing(key);

    auto before = test::LeTabelas(*look);
    m->ProcessaEmpresas();
    EXPECT_TRUE(fs::is_regular_file(root + kCnpj + "/Retorno/OK/" + tx::NomeEvento(key)));
    EXPECT_EQ(test::LinhasMudadas(before, test::LeTabelas(*look)), std::vector<std::string>{Row(id)});
}

TEST_F(BadInput, AKeyOfAnotherCompanyNeverWritesARecord) {
    const std::string cnpj2 = "98765432000155";
    const int company2 = db.AddCompany(cnpj2);
    db.AddMdfe(company2, key);   // the same key under another company
    Drop(kCnpj, tx::NomeEvento(key), Closing(key));
    Drop(cnpj2, tx::NomeEvento(key), Closing(key));

    // A key of the first company whose only record is the second's.
    const std::string strayKey = tx::ChaveAcesso(kCnpj, 79, 14141414);
    db.AddMdfe(company2, strayKey);
    Drop(kCnpj, tx::NomeEvento(strayKey), Closing(strayKey));

    auto before = test::LeTabelas(*look);
    m->ProcessaEmpresas();
    auto changed = test::LinhasMudadas(before, test::LeTabelas(*look));
    // The key names the first company as its emitter: the file dropped in
    // the second company's folder is filed as an error and writes nothing;
    // the first company's file writes its own record, never the twin, nor
    // the second company's record of a key of the first.
    EXPECT_EQ(changed, std::vector<std::string>{Row(id)});
    EXPECT_EQ(WhereIs(kCnpj, tx::NomeEvento(key)), "OK");
    EXPECT_EQ(WhereIs(cnpj2, tx::NomeEvento(key)), "Erro");
    EXPECT_EQ(WhereIs(kCnpj, tx::NomeEvento(strayKey)), "Erro");
    EXPECT_EQ(m->counters().iMDFeEncerrada, 1);
}

}   // namespace
}   // namespace velmora
