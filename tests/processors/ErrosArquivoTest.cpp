// The six error-file processors: mask, MDF-e test and counter of each, the
// overlap of the receipt and processing error masks, replacing in "\Erro\".
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/CallCount.h"
#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "processors/Pastas.h"
#include "tests/support/Engine.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempDir.h"
#include "tools/transmissor/Documentos.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace tx = transmissor;
using test::EngineTest;

const std::string kCnpj = "12345678000199";

using ErrorFiles = EngineTest;

TEST_F(ErrorFiles, EachKindItsCounter) {
    const std::string mentions = tx::ArquivoErro(std::string("falha ") + tx::kNamespace, true);
    const std::string silent = tx::ArquivoErro("Falha de comunicação");
    struct Case {
        const char* name;
        std::string content;
        const char* destination;
        int Contadores::*counter;   // nullptr: not counted
    };
    const Case cases[] = {
        {"000000000000042-rec.err", silent, "Erro", &Contadores::iLotesErro},   // no MDF-e test
        {"MDFe4126-sit.err", silent, "Erro", &Contadores::iConsultasMDFeErro},
        {"4126-sit.err", mentions, "Erro", &Contadores::iConsultasMDFeErro},
        {"4126-sit.err.1", silent, "Retorno", nullptr},   // fails the test
        {"x-mdfe.err", silent, "Erro", &Contadores::iConfirmacaoErro},
        {"lote-env-loterps.err", mentions, "Erro", &Contadores::iConfirmacaoErro},
        {"lote2-env-loterps.err", silent, "Retorno", nullptr},
        {"MDFe4126-eve.err", silent, "Erro", &Contadores::iConsultasMDFeErro},
        {"4126-eve.err", silent, "Retorno", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m->RunHandler([&] { m->BitBtn2Click(); });
        ui.questions.clear();
        Drop(kCnpj, c.name, c.content);
        RunPass(kCnpj);
        EXPECT_EQ(WhereIs(kCnpj, c.name), c.destination);
        Contadores expected;
        if (c.counter) expected.*c.counter = 1;
        EXPECT_EQ(m->counters(), expected);
        EXPECT_EQ(ui.questions.size(), c.counter ? 1u : 0u);
        fs::remove(Retorno(kCnpj) + c.name);
    }
}

TEST_F(ErrorFiles, ProcessingErrorPresentAtTheStartIsTakenAsAReceiptError) {
    Drop(kCnpj, "419000000000001-pro-rec.err", tx::ArquivoErro("Rejeição"));
    // One that arrives after the receipt errors were walked reaches its own
    // processor, which applies the MDF-e test.
    ui.AtFileName([&] { Drop(kCnpj, "MDFe419000000000002-pro-rec.err", tx::ArquivoErro("Rejeição")); });
    ui.answers = {false};
    RunPass(kCnpj);
    EXPECT_EQ(m->counters().iLotesErro, 2);   // the receipt walk takes the new arrival too
    EXPECT_EQ(m->counters().iConfirmacaoErro, 0);
    EXPECT_EQ(WhereIs(kCnpj, "419000000000001-pro-rec.err"), "Erro");
    EXPECT_EQ(WhereIs(kCnpj, "MDFe419000000000002-pro-rec.err"), "Erro");
}

TEST_F(ErrorFiles, AFileOfATakenNameKeepsBoth) {
    db.Dir().Write("mdfe/" + kCnpj + "/Erro/MDFe1-eve.err", "older");
    Drop(kCnpj, "MDFe1-eve.err", "newer");
    Drop(kCnpj, "MDFe2-eve.err", "second");
    ui.answers = {false, false};
    RunPass(kCnpj);
    EXPECT_EQ(db.Dir().Read("mdfe/" + kCnpj + "/Erro/MDFe1-eve.err"), "older");
    EXPECT_EQ(db.Dir().Read("mdfe/" + kCnpj + "/Erro/MDFe1-eve.2.err"), "newer");
    EXPECT_EQ(WhereIs(kCnpj, "MDFe2-eve.err"), "Erro");
    // One question for the pass: it names the first file, on a line of its
    // own, and how many more went to "\Erro\".
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "Ocorreu um erro na geração deste MDF-e. Deseja visualizar o arquivo de erro?\n"
                               "MDFe1-eve.2.err\ne mais 1 arquivo(s)");
}

// Three hundred error files dropped at once are one question a pass, not
// three hundred in a row; the files are all filed and counted.
TEST_F(ErrorFiles, ManyErrorFilesAreOneQuestionAPass) {
    for (int n = 0; n < 300; ++n) Drop(kCnpj, "x" + std::to_string(1000 + n) + "-rec.err", "x");
    ui.answers = {false};
    RunPass(kCnpj);
    EXPECT_EQ(m->counters().iLotesErro, 300);
    EXPECT_EQ(fs::directory_iterator(Folder(kCnpj, "Erro")) == fs::directory_iterator(), false);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "Ocorreu um erro na geração deste MDF-e. Deseja visualizar o arquivo de erro?\n"
                               "x1000-rec.err\ne mais 299 arquivo(s)");
}

// "\Erro\" holding MDFe1-eve.err and MDFe1-eve.2.err to .10000.err (planted
// on the share): the next MDFe1-eve.err costs one listing of the folder and
// one more name, not a try for every planted one.
TEST_F(ErrorFiles, ATakenNameCostsOneListingNotATryPerName) {
    CriaPastas(Root(), kCnpj);
    db.Dir().Write("mdfe/" + kCnpj + "/Erro/MDFe1-eve.err", "0");
    for (int n = 2; n <= 10000; ++n)
        db.Dir().Write("mdfe/" + kCnpj + "/Erro/MDFe1-eve." + std::to_string(n) + ".err", "0");
    Drop(kCnpj, "MDFe1-eve.err", "novo");
    ui.answers = {false};
    const auto before = platform::CountedCalls();
    RunPass(kCnpj);
    const auto after = platform::CountedCalls();
    EXPECT_EQ(db.Dir().Read("mdfe/" + kCnpj + "/Erro/MDFe1-eve.10001.err"), "novo");
    EXPECT_EQ(after.moveNamesTried - before.moveNamesTried, 2u);
    EXPECT_EQ(after.moveListings - before.moveListings, 1u);
    EXPECT_EQ(m->counters().iConsultasMDFeErro, 1);
}

TEST_F(ErrorFiles, OnlyErrAndXmlFilesAreOfferedToTheOpener) {
    // The masks match any ending after ".err": such a file is filed and
    // counted, but never offered, since the desktop would run a ".desktop"
    // or an ".exe" dropped on the share; nor is a name a viewer could read
    // as more than a name.
    struct Case {
        const char* name;
        bool offered;
    } cases[] = {
        {"1-rec.err", true},          {"2-rec.ERR", true},      {"3-rec.err.xml", true},
        {"4-rec.err.desktop", false}, {"5-rec.err.exe", false}, {"6-rec.err.sh", false},
        {"run.exe,7-rec.err", false}, {"8=x-rec.err", false},   {"%9%-rec.err", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.questions.clear();
        Drop(kCnpj, c.name, "x");
        ui.answers = {false};
        RunPass(kCnpj);
        EXPECT_EQ(WhereIs(kCnpj, c.name), "Erro");
        EXPECT_EQ(ui.questions.size(), c.offered ? 1u : 0u);
    }
    EXPECT_EQ(m->counters().iLotesErro, 9);
    // With several at once, the question names the first that may be shown.
    ui.questions.clear();
    Drop(kCnpj, "0-rec.err.exe", "x");
    Drop(kCnpj, "1-rec.err", "x");
    ui.answers = {false};
    RunPass(kCnpj);
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0], "Ocorreu um erro na geração deste MDF-e. Deseja visualizar o arquivo de erro?\n"
                               "1-rec.2.err\ne mais 1 arquivo(s)");
}

// "Sim" shows the file's start in the monitor's own viewer and starts no
// program, whatever the body is (here a Windows program, which a desktop's
// opener would hand to Wine): openers on PATH would leave a mark. The text
// is read through the held "\Erro\": an "Erro" swapped for a link while the
// question waits shows nothing of where the link points.
TEST_F(ErrorFiles, YesShowsTheTextItselfAndStartsNoProgram) {
    test::TempDir bin, elsewhere;
    const std::string mark = bin.str() + "started";
    for (const char* opener : {"xdg-open", "wine", "notepad.exe", "sh"}) {
        bin.Write(opener, "#!/bin/sh\necho \"$0\" >> '" + mark + "'\n");
        fs::permissions(bin.path() / opener, fs::perms::owner_all);
    }
    test::ScopedEnv path("PATH", bin.str());
    std::string program = "MZ\x90";
    program += std::string("\0\x03\0\0\0", 5) + "This program cannot be run in DOS mode.\r\n";
    program.resize(100 * 1024, 'A');
    Drop(kCnpj, "a-mdfe.err", program);
    elsewhere.Write("a-mdfe.err", "planted");
    ui.AtQuestion([&] {
        fs::rename(Folder(kCnpj, "Erro"), Folder(kCnpj, "Erro.old"));
        fs::create_directory_symlink(elsewhere.path(), Folder(kCnpj, "Erro"));
    });
    ui.answers = {true};
    RunPass(kCnpj);
    ASSERT_EQ(ui.viewed.size(), 1u);
    EXPECT_EQ(ui.viewed[0].title, Root() + kCnpj + "\\Erro\\a-mdfe.err");
    const std::string& text = ui.viewed[0].text;
    EXPECT_EQ(text.rfind("MZ\\xc2\\x90\\x00\\x03\\x00\\x00\\x00This program cannot be run in DOS mode.\n", 0), 0u)
        << text.substr(0, 80);
    EXPECT_NE(text.find("… (mostrados só os primeiros 64 KB do arquivo)"), std::string::npos);
    EXPECT_LT(text.size(), 66u * 1024);
    EXPECT_EQ(text.find("planted"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // a detached start would have run by now
    EXPECT_FALSE(fs::exists(mark)) << bin.Read("started");
}

}   // namespace
}   // namespace velmora
