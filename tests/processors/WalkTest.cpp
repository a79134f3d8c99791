// The walk every processor shares, through a real company pass: order,
// files arriving or vanishing mid-walk, files it must leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/CallCount.h"
#include "platform/Journal.h"
#include "processors/Pastas.h"
#include "tests/support/Engine.h"
#include "tests/support/TempDir.h"
#include "tools/transmissor/Documentos.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace tx = transmissor;
using test::EngineTest;

const std::string kCnpj = "12345678000199";

using Walk = EngineTest;

TEST_F(Walk, NameOrderLabelAndArrivals) {
    Drop(kCnpj, "MDFeB-sit.err", "x");
    Drop(kCnpj, "mdfea-sit.err", "x");
    // While the first file is in hand, the transmitter drops another file.
    ui.AtFileName([&] { Drop(kCnpj, "MDFe0-sit.err", "x"); });
    RunPass(kCnpj);
    EXPECT_EQ(ui.fileNames, (std::vector<std::string>{"mdfea-sit.err", "", "MDFeB-sit.err", "", "MDFe0-sit.err", ""}));
    EXPECT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(m->counters().iConsultasMDFeErro, 3);
    for (auto name : {"MDFeB-sit.err", "mdfea-sit.err", "MDFe0-sit.err"}) EXPECT_EQ(WhereIs(kCnpj, name), "Erro");
    EXPECT_EQ(ui.fileName, "");
}

// The ten processors share one listing of the return folder. A file that
// arrives after it is still taken in the same pass by a processor that runs
// later, as when each listed the folder for itself: a walk that handled a
// file reads the folder again, for itself and the walks after it. A file for
// a processor that already ran waits for the next pass, as it always did.
TEST_F(Walk, AFileArrivingAfterThePassListedIsTakenByALaterProcessor) {
    Drop(kCnpj, "MDFe1-sit.err", "x");
    ui.AtFileName([&] {
        Drop(kCnpj, "MDFe2-eve.err", "x");
        Drop(kCnpj, "MDFe3-rec.err", "x");
    });
    ui.answers = {false, false};
    RunPass(kCnpj);
    EXPECT_EQ(WhereIs(kCnpj, "MDFe1-sit.err"), "Erro");
    EXPECT_EQ(WhereIs(kCnpj, "MDFe2-eve.err"), "Erro");
    EXPECT_EQ(WhereIs(kCnpj, "MDFe3-rec.err"), "Retorno");   // its processor ran before the file came
    EXPECT_EQ(ui.fileNames, (std::vector<std::string>{"MDFe1-sit.err", "", "MDFe2-eve.err", ""}));
    RunPass(kCnpj);
    EXPECT_EQ(WhereIs(kCnpj, "MDFe3-rec.err"), "Erro");
}

// A pass over a return folder with nothing to take reads it once for its
// ten processors: besides, it opens its four folders, the company's reached
// from the root. Counted as calls on the tree.
TEST_F(Walk, AnIdlePassReadsItsReturnFolderOnce) {
    CriaPastas(Root(), kCnpj);
    Drop(kCnpj, "leia-me.txt", "no processor's file");
    const uint64_t before = platform::CountedCalls().fileSystem;
    EXPECT_TRUE(m->ProcessaPastaRetorno(Root(), CompanyOf(kCnpj)));
    // The root and the company's folder (an open each), "Retorno", "OK" and
    // "Erro" (an open each), each open counted with its close; the listing:
    // back to the folder's start, one read of its names, one that finds no
    // more.
    EXPECT_EQ(platform::CountedCalls().fileSystem - before, 5u * 2 + 3);
    Drop(kCnpj, "MDFe1-eve.err", "x");
    ui.answers = {false};
    EXPECT_FALSE(m->ProcessaPastaRetorno(Root(), CompanyOf(kCnpj)));
}

TEST_F(Walk, FilesItLeavesBehindAreSteppedPast) {
    const std::string ns = tx::kNamespace;
    // Fails the MDF-e test: the namespace is not on the first line.
    Drop(kCnpj, "1-sit.err", "Versão UniNFe|5\r\nMessage|" + ns + "\r\n");
    // Passes: the namespace on the first line.
    Drop(kCnpj, "2-sit.err", "Message|" + ns + "\r\n");
    // Gone before its turn: removed while the file before it is in hand.
    Drop(kCnpj, "3-sit.err", "Message|" + ns + "\r\n");
    ui.AtFileName([&] { fs::remove(Retorno(kCnpj) + "3-sit.err"); });
    RunPass(kCnpj);
    EXPECT_EQ(WhereIs(kCnpj, "1-sit.err"), "Retorno");
    EXPECT_EQ(WhereIs(kCnpj, "2-sit.err"), "Erro");
    EXPECT_EQ(WhereIs(kCnpj, "3-sit.err"), "");
    EXPECT_EQ(m->counters().iConsultasMDFeErro, 1);
    EXPECT_EQ(ui.fileNames, (std::vector<std::string>{"2-sit.err", ""}));
}

TEST_F(Walk, AFileThatCannotBeMovedStaysAndTheWalkEnds) {
    Drop(kCnpj, "MDFe1-eve.err", "x");
    Drop(kCnpj, "MDFe2-eve.err", "x");
    // "\Erro\" cannot take files: something else stands at its name.
    fs::remove_all(Folder(kCnpj, "Erro"));
    db.Dir().Write("mdfe/" + kCnpj + "/Erro", "not a folder");
    RunPass(kCnpj);
    EXPECT_EQ(WhereIs(kCnpj, "MDFe1-eve.err"), "Retorno");
    EXPECT_EQ(WhereIs(kCnpj, "MDFe2-eve.err"), "Retorno");
    // The move is the claim on a file: no count and no question without it.
    EXPECT_EQ(m->counters().iConsultasMDFeErro, 0);
    EXPECT_TRUE(ui.questions.empty());
}

// A pass works for two seconds at most (its questions and settle waits
// aside), then leaves the files it has not come to for the next tick.
TEST_F(Walk, APassYieldsOnceItHasWorkedItsTimeAndGoesOnAtTheNextTick) {
    test::TempDir journal;
    platform::journal::OpenAt(journal.str());
    for (const char* name : {"MDFe1-sit.err", "MDFe2-sit.err", "MDFe3-sit.err", "MDFe4-eve.err"})
        Drop(kCnpj, name, "x");
    // The second file takes three seconds of work (a slow share).
    ui.AtFileName([&] {});
    ui.AtFileName([&] { ui.MoveClock(std::chrono::seconds(3)); });
    RunPass(kCnpj);
    EXPECT_EQ(WhereIs(kCnpj, "MDFe1-sit.err"), "Erro");
    EXPECT_EQ(WhereIs(kCnpj, "MDFe2-sit.err"), "Erro");
    EXPECT_EQ(WhereIs(kCnpj, "MDFe3-sit.err"), "Retorno");
    EXPECT_EQ(WhereIs(kCnpj, "MDFe4-eve.err"), "Retorno");   // the later processors too
    EXPECT_EQ(ui.questions.size(), 1u);                      // the pass's one question, at its end
    EXPECT_EQ(ui.counterRedraws, 1);                         // the counters are drawn all the same

    RunPass(kCnpj);   // the next tick, with a budget of its own
    EXPECT_EQ(WhereIs(kCnpj, "MDFe3-sit.err"), "Erro");
    EXPECT_EQ(WhereIs(kCnpj, "MDFe4-eve.err"), "Erro");
    platform::journal::Close();
    EXPECT_NE(journal.Read("monitor.log").find("passagem da empresa " + kCnpj + " cede a vez após 2 s de trabalho"),
              std::string::npos);
}

// However fast the clock says the share is, a pass yields once it has read
// 32 MB of results, and its next pass goes on after the last file it read.
TEST_F(Walk, APassYieldsOnceItHasReadItsBytesAndGoesOnAfterTheLastFile) {
    test::TempDir journal;
    platform::journal::OpenAt(journal.str());
    std::string junk = "<retEventoMDFe>";
    junk.resize(12 * 1024 * 1024, ' ');   // no document, however long one waits
    for (const char* name : {"MDFe1-eve.xml", "MDFe2-eve.xml", "MDFe3-eve.xml", "MDFe4-eve.xml"})
        Drop(kCnpj, name, junk);
    auto read = [&](const std::string& name) { return std::count(ui.fileNames.begin(), ui.fileNames.end(), name); };
    RunPass(kCnpj);
    EXPECT_EQ(read("MDFe3-eve.xml"), 1);   // 36 MB by then
    EXPECT_EQ(read("MDFe4-eve.xml"), 0);
    RunPass(kCnpj);
    EXPECT_EQ(read("MDFe1-eve.xml"), 1);   // left on a defect of its own, and backed off
    EXPECT_EQ(read("MDFe4-eve.xml"), 1);
    platform::journal::Close();
    EXPECT_NE(journal.Read("monitor.log").find("passagem da empresa " + kCnpj + " cede a vez após 32 MB lidos"),
              std::string::npos);
}

// A file whose name Windows could not have made, or would read as another
// (a dot or a blank at its end, a device's name, bytes that are not UTF-8),
// is never taken: it stays, and the journal names it once.
TEST_F(Walk, NamesWindowsReadsOtherwiseAreLeftAndToldOnce) {
    test::TempDir journal;
    platform::journal::OpenAt(journal.str());
    struct Name {
        std::string name, shown;   // as the journal shows it
    };
    const std::vector<Name> names = {{"MDFe1-eve.err.", "MDFe1-eve.err."},
                                     {"MDFe1-eve.err ", "MDFe1-eve.err "},
                                     {"nul.MDFe1-eve.err", "nul.MDFe1-eve.err"},
                                     {"MDFe\xE7-eve.err", "MDFe\\xe7-eve.err"}};
    for (const Name& n : names) Drop(kCnpj, n.name, "x");
    RunPass(kCnpj);
    RunPass(kCnpj);
    platform::journal::Close();
    const std::string log = journal.Read("monitor.log");
    for (const Name& n : names) {
        SCOPED_TRACE(n.shown);
        EXPECT_EQ(WhereIs(kCnpj, n.name), "Retorno");
        const std::string line = "arquivo " + kCnpj + " " + n.shown +
                                 " (ProcessaErroEvento): nome que o Windows não aceita ou lê de outra forma";
        const size_t first = log.find(line);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << log;
    }
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(m->counters(), Contadores{});
}

TEST_F(Walk, AMissingReturnFolderEndsThePass) {
    EXPECT_THROW(m->ProcessaPastaRetorno(Root() + "nowhere\\", Company{{1}, kCnpj}), Error);
}

}   // namespace
}   // namespace velmora
