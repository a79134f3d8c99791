// What an idle tick asks of the share: a company with nothing to do costs two
// looks (its folder and its return folder), counted as calls on the tree;
// whatever arrives, goes or turns into a link between ticks is still met.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "monitor/FolderWatch.h"
#include "monitor/PendingWatch.h"
#include "monitor/QuietFolders.h"
#include "platform/CallCount.h"
#include "platform/Journal.h"
#include "tests/support/Engine.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kFirst = "11111111000111", kSecond = "22222222000122", kThird = "33333333000133";

class QuietFolders : public test::EngineTest {
protected:
    void SetUp() override {
        test::EngineTest::SetUp();
        for (const auto& cnpj : {kFirst, kSecond, kThird}) db.AddCompany(cnpj);
    }
    // One tick of the timer, `after` the last on the engine's clock: the
    // calls its cycle made on the tree.
    uint64_t Tick(std::chrono::milliseconds after = 5s) {
        ui.MoveClock(after);
        const uint64_t before = platform::CountedCalls().fileSystem;
        m->ProcessaEmpresas();
        return platform::CountedCalls().fileSystem - before;
    }
    // The first tick makes the trees; the next two find every return folder
    // empty five seconds apart, and from then on their stamps are trusted.
    void Settle() {
        for (int i = 0; i < 3; ++i) Tick();
    }
    // Each company's folder and its return folder, one look each.
    static constexpr uint64_t kTwoLooksEach = 2 * 3;
};

TEST_F(QuietFolders, ACompanyWithNothingToDoCostsTwoLooksAndWhatArrivesIsTakenAtTheNextTick) {
    Settle();
    EXPECT_EQ(Tick(), kTwoLooksEach);
    EXPECT_EQ(Tick(), kTwoLooksEach);
    // The transmitter answers for the second company between two ticks.
    Drop(kSecond, "MDFe1-eve.err", "x");
    ui.answers = {false};
    EXPECT_GT(Tick(), kTwoLooksEach);
    EXPECT_EQ(WhereIs(kSecond, "MDFe1-eve.err"), "Erro");
    EXPECT_EQ(m->counters().iConsultasMDFeErro, 1);
    // The pass's own move changed the folder: listed at the next two ticks,
    // then quiet again.
    EXPECT_GT(Tick(), kTwoLooksEach);
    EXPECT_GT(Tick(), kTwoLooksEach);
    EXPECT_EQ(Tick(), kTwoLooksEach);
    // The window is served and drawn at every company as before.
    const int redraws = ui.counterRedraws;
    Tick();
    EXPECT_EQ(ui.counterRedraws, redraws + 3);
}

// A folder's times have a resolution: a name made in the same tick of the
// file system's clock as the listing that found the folder empty may leave
// its stamp as it was. A stamp stands for an empty folder only once a second
// listing, at least that resolution after the first, found it empty too.
TEST_F(QuietFolders, AnEmptyFolderIsTrustedOnlyOnceTwoListingsTheResolutionApartFoundItSo) {
    Tick(1s);                             // makes the trees
    EXPECT_GT(Tick(1s), kTwoLooksEach);   // t: found empty
    EXPECT_GT(Tick(0s), kTwoLooksEach);   // t, a look in the same instant
    EXPECT_GT(Tick(1s), kTwoLooksEach);   // t + 1 s: not yet
    EXPECT_GT(Tick(1s), kTwoLooksEach);   // t + 2 s: empty again, trusted from now on
    EXPECT_EQ(Tick(1s), kTwoLooksEach);
}

// What a real folder cannot be made to show on demand: a file that arrives
// in the same tick of the folder's clock as the listing and leaves its stamp
// as it was. The next tick lists the folder all the same and finds it.
TEST(FolderWatchRule, AFileTheStampCannotShowIsFoundAtTheNextTick) {
    FolderWatch watch;
    const std::string company = "/troca/11111111000111";
    const FolderWatch::Clock::time_point t{};
    platform::FolderStamp retorno;
    retorno.device = 1;
    retorno.index = 2;
    FolderWatch::Look look{platform::FolderStamp{}, retorno};

    ASSERT_TRUE(watch.PassDue(company, look, t));
    watch.PassRan(company, look, true, t);
    // The file arrives; the stamp is the one the listing saw.
    EXPECT_TRUE(watch.PassDue(company, look, t + 5s));
    watch.PassRan(company, look, false, t + 5s);   // it found the file and took it
    look.returnFolder->modified += 1ms;            // the move changed the folder
    EXPECT_TRUE(watch.PassDue(company, look, t + 10s));
    watch.PassRan(company, look, true, t + 10s);
    EXPECT_TRUE(watch.PassDue(company, look, t + 15s));
    watch.PassRan(company, look, true, t + 15s);
    // Empty twice, five seconds apart: quiet while it looks the same.
    EXPECT_FALSE(watch.PassDue(company, look, t + 20s));
    EXPECT_FALSE(watch.PassDue(company, look, t + 15s + kQuietListingInterval - 1s));
    // Listed all the same once a minute: a share whose folder times do not
    // follow their names still has its files found.
    EXPECT_TRUE(watch.PassDue(company, look, t + 15s + kQuietListingInterval));
    FolderWatch::Look changed = look;
    changed.returnFolder->changed += 1ms;
    EXPECT_TRUE(watch.PassDue(company, changed, t + 20s));
    EXPECT_TRUE(watch.PassDue(company, {look.company, std::nullopt}, t + 20s));
    // What the watch knew goes with "Reiniciar".
    watch.Clear();
    EXPECT_TRUE(watch.PassDue(company, look, t + 20s));
}

// The one rule both quiet folders follow, the return folders (relisted every
// minute) and the outboxes (every few minutes): a row is a history of
// listings (L: the folder found empty, F: found with a file, G: gone, no
// stamp) and looks (S: skipped, D: due), at seconds from the first listing,
// `stamp` 0 or 1 as the folder looked then; a look marked `late` comes a
// whole relisting interval after its time.
TEST(QuietFolderRuleTable, AFolderIsSkippedOnlyOnceTwoListingsTheResolutionApartFoundItEmptyAndUnchanged) {
    struct Step {
        char what;
        int at;
        int stamp = 0;
        bool late = false;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"never listed", {{'D', 0}}},
        {"one empty listing is not trusted", {{'L', 0}, {'D', 1}, {'D', 60}}},
        {"a second listing within the resolution is not trusted", {{'L', 0}, {'L', 1}, {'D', 1}, {'D', 30}}},
        {"a second listing the resolution later is", {{'L', 0}, {'L', 2}, {'S', 2}, {'S', 30}}},
        {"a changed stamp is listed", {{'L', 0}, {'L', 2}, {'D', 3, 1}}},
        {"a new stamp starts again", {{'L', 0}, {'L', 2}, {'L', 3, 1}, {'D', 4, 1}, {'L', 5, 1}, {'S', 6, 1}}},
        {"a listing that found a file forgets it", {{'L', 0}, {'L', 2}, {'F', 3}, {'D', 4}, {'L', 5}, {'D', 6}}},
        {"a folder gone forgets it", {{'L', 0}, {'L', 2}, {'G', 3}, {'D', 4}}},
        {"listed all the same every so often", {{'L', 0}, {'L', 2}, {'S', 1, 0, true}, {'D', 2, 0, true}}},
        {"the relisting is measured from the last listing",
         {{'L', 0}, {'L', 2}, {'L', 10}, {'S', 9, 0, true}, {'D', 10, 0, true}}},
    };
    platform::FolderStamp stamps[2];
    stamps[1].modified += 1s;
    for (const auto relisting : {std::chrono::seconds(kQuietListingInterval), std::chrono::seconds(kTreeCheckInterval)})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", relisted every " + std::to_string(relisting.count()) + " s");
            QuietFolderRule rule(relisting, 16);
            for (const Step& step : c.steps) {
                const auto at =
                    QuietFolderRule::Clock::time_point{} + std::chrono::seconds(step.at) + (step.late ? relisting : 0s);
                const platform::FolderStamp& stamp = stamps[step.stamp];
                switch (step.what) {
                case 'L': rule.Listed("f", stamp, true, at); break;
                case 'F': rule.Listed("f", stamp, false, at); break;
                case 'G': rule.Forget("f"); break;
                default: EXPECT_EQ(rule.Skip("f", stamp, at), step.what == 'S') << "at " << step.at; break;
                }
            }
        }
    // Past its capacity the memory starts afresh: every folder listed again.
    QuietFolderRule rule(kQuietListingInterval, 2);
    const QuietFolderRule::Clock::time_point t{};
    for (const char* folder : {"a", "b"}) {
        rule.Listed(folder, stamps[0], true, t);
        rule.Listed(folder, stamps[0], true, t + 2s);
    }
    EXPECT_TRUE(rule.Skip("a", stamps[0], t + 3s));
    rule.Listed("c", stamps[0], true, t + 3s);
    EXPECT_FALSE(rule.Skip("a", stamps[0], t + 3s));
    // The outboxes follow it with their own interval.
    QuietOutboxes outboxes;
    outboxes.Listed("o", stamps[0], true, t);
    outboxes.Listed("o", stamps[0], true, t + 2s);
    EXPECT_TRUE(outboxes.Skip("o", stamps[0], t + 2s + kTreeCheckInterval - 1s));
    EXPECT_FALSE(outboxes.Skip("o", stamps[0], t + 2s + kTreeCheckInterval));
}

// A folder of the tree that goes between ticks is made again: at the next
// tick when its parent is the company's folder or the return folder, whose
// stamps the cycle looks at; within the tree's periodic check when it lies
// deeper.
TEST_F(QuietFolders, AFolderOfTheTreeRemovedBetweenTicksIsMadeAgain) {
    struct Case {
        const char* folder;
        std::chrono::milliseconds until;
    } cases[] = {{"Erro", 5s}, {"Retorno/OK", 5s}, {"Enviado/Autorizados", kTreeCheckInterval}};
    Settle();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        fs::remove_all(Folder(kFirst, c.folder));
        Tick();
        EXPECT_EQ(fs::is_directory(Folder(kFirst, c.folder)), c.until == 5s);
        Tick(c.until);
        EXPECT_TRUE(fs::is_directory(Folder(kFirst, c.folder)));
        Settle();
    }
}

// The quiet company's folder, or its return folder, is swapped for a link
// between two ticks, with a result waiting where the link leads: the company
// is refused at the next tick and at every tick after, and nothing is read,
// moved or made there.
TEST_F(QuietFolders, AFolderSwappedForALinkBetweenTicksIsStillRefused) {
    test::TempDir journal;
    platform::journal::OpenAt(journal.str());
    Settle();
    test::TempDir outside;
    fs::rename(Root() + kFirst, outside.path() / "empresa");
    fs::create_directory_symlink(outside.path() / "empresa", Root() + kFirst);
    outside.Write("empresa/Retorno/MDFe1-eve.err", "x");
    fs::rename(Folder(kSecond, "Retorno"), outside.path() / "retorno");
    fs::create_directory_symlink(outside.path() / "retorno", Folder(kSecond, "Retorno"));
    outside.Write("retorno/MDFe2-eve.err", "x");
    auto contents = [&] {
        std::vector<std::string> all;
        for (const auto& entry : fs::recursive_directory_iterator(outside.path()))
            all.push_back(entry.path().lexically_relative(outside.path()).string());
        std::sort(all.begin(), all.end());
        return all;
    };
    const auto before = contents();
    for (int tick = 0; tick < 3; ++tick) {
        SCOPED_TRACE(tick);
        Tick();
        EXPECT_EQ(contents(), before);
        EXPECT_EQ(m->StopLine(), "Parado: empresa " + kFirst + ": A pasta " + Root() + kFirst +
                                     " passa por um link simbólico; a empresa " + kFirst + " não é processada (+1)");
    }
    EXPECT_EQ(m->counters().iConsultasMDFeErro, 0);
    EXPECT_TRUE(ui.questions.empty());
    platform::journal::Close();
    const std::string log = journal.Read("monitor.log");
    for (const std::string& cnpj : {kFirst, kSecond})
        EXPECT_NE(log.find("passagem interrompida: empresa " + cnpj + ", arquivo nenhum: A pasta "), std::string::npos)
            << log;
    EXPECT_NE(log.find(Root() + kSecond + "\\Retorno\\ passa por um link simbólico"), std::string::npos) << log;
}

}   // namespace
}   // namespace velmora
