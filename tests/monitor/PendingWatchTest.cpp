// Pendências: which records and outbox files are listed, at which ages, and
// how the list follows the answers that arrive, on a real database and a
// real tree.
#include <gtest/gtest.h>

#include <fstream>

#include <unistd.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

#include "monitor/PendingWatch.h"
#include "platform/CallCount.h"
#include "platform/Journal.h"
#include "platform/Locale.h"
#include "processors/Pastas.h"
#include "tests/support/Engine.h"
#include "tests/support/TempDir.h"
#include "tools/transmissor/Documentos.h"

namespace velmora {
namespace {

namespace fs = std::filesystem;
namespace tx = transmissor;
using namespace std::chrono_literals;

const std::string kCnpj = "11222333000181";
const std::string kOther = "99888777000166";

// A local date-time `ago` before now, as the ERP writes it.
std::string Ago(std::chrono::seconds ago) {
    const platform::LocalDateTime n = platform::Now();
    std::tm t{};
    t.tm_year = n.year - 1900;
    t.tm_mon = n.month - 1;
    t.tm_mday = n.day;
    t.tm_hour = n.hour;
    t.tm_min = n.minute;
    t.tm_sec = n.second - static_cast<int>(ago.count());
    t.tm_isdst = -1;
    std::mktime(&t);   // normalises the fields, in local time as the ERP's are
    char text[64];
    std::snprintf(text, sizeof text, "'%02d.%02d.%04d %02d:%02d:%02d'", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return text;
}

class Pending : public test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        company = db.AddCompany(kCnpj);
        other = db.AddCompany(kOther);
        companies = {{{company}, kCnpj}};
    }
    // An MDF-e of the company with number `number`; returns id_mdf.
    int Mdfe(int owner, int number) {
        return db.AddMdfe(owner, tx::ChaveAcesso(owner == company ? kCnpj : kOther, number, 10000 + number));
    }
    void Authorised(int id, std::chrono::seconds ago) {
        db.Exec("update mov_mdfe set CD_ST_MDFE = 100, NO_PROTOCOLO_MDFE = 941260000000001, DH_PROCESSA_MDFE = " +
                Ago(ago) + " where id_mdf = " + std::to_string(id));
    }
    void Received(int id, std::chrono::seconds ago) {
        db.Exec("update mov_mdfe set NO_LOTE_MDFE = 45, cd_st_recebto_mdfe = 103, no_recibo_mdfe = 419000000000001, "
                "dh_recebto_mdfe = " +
                Ago(ago) + " where id_mdf = " + std::to_string(id));
    }
    // Texts of the items of a look.
    static std::vector<std::string> Texts(const std::vector<PendingItem>& items) {
        std::vector<std::string> texts;
        for (const PendingItem& item : items) texts.push_back(item.Text());
        return texts;
    }
    std::string Outbox(const std::string& cnpj, const std::string& sub, const std::string& name,
                       std::chrono::seconds age) {
        CriaPastas(Root(), cnpj);
        const std::string path = Folder(cnpj, sub + "/" + name);
        db.Dir().Write("mdfe/" + cnpj + "/" + sub + "/" + name, "<MDFe/>");
        fs::last_write_time(path, fs::file_time_type::clock::now() - age);
        return path;
    }

    test::Session session{db.Location()};
    int company = 0, other = 0;
    std::vector<Company> companies;
};

TEST_F(Pending, OpenMdfesFromFiveDaysAndAnAlarmFromThirty) {
    struct Case {
        const char* what;
        int number;
        std::chrono::seconds age;
        const char* change;   // an update after the authorisation, "" for none
        bool own;
        const char* expected;   // "" when not listed
    } cases[] = {
        {"4 days", 4, 4 * 24h + 23h, "", true, ""},
        {"5 days", 5, 5 * 24h + 1min, "", true, "MDF-e 5 autorizado há 5 dias e não encerrado: a SEFAZ já recusa"},
        {"29 days", 29, 29 * 24h + 23h, "", true, "MDF-e 29 autorizado há 29 dias"},
        {"30 days", 30, 30 * 24h + 1min, "", true,
         "MDF-e 30 autorizado há 30 dias e não encerrado: a SEFAZ recusa novos MDF-e deste emitente"},
        {"closed", 31, 31 * 24h, "NO_PROTOCOLO_ENC_MDFE = 941260000000020", true, ""},
        {"cancelled", 32, 31 * 24h, "NO_PROTOCOLO_CAN_MDFE = 941260000000030", true, ""},
        {"no authorisation time", 33, 31 * 24h, "DH_PROCESSA_MDFE = null", true, ""},
        {"no protocol", 34, 31 * 24h, "NO_PROTOCOLO_MDFE = null", true, ""},
        {"denied", 35, 31 * 24h, "CD_ST_MDFE = 110", true, ""},
        {"another company's", 36, 31 * 24h, "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.Exec("delete from mov_mdfe");
        db.Exec("delete from mov_mdf");
        Authorised(Mdfe(c.own ? company : other, c.number), c.age);
        if (*c.change) db.Exec(std::string("update mov_mdfe set ") + c.change);
        const auto items = OpenMdfes(session.connection, companies, platform::Now());
        if (!*c.expected) {
            EXPECT_TRUE(items.empty()) << ::testing::PrintToString(Texts(items));
            continue;
        }
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].Text().rfind("Empresa " + kCnpj + ": " + c.expected, 0), 0u) << items[0].Text();
        EXPECT_EQ(items[0].gravity, c.age >= 30 * 24h ? Gravity::Alarm : Gravity::Notice);
    }
}

TEST_F(Pending, LotsReceivedWithoutAnswerFromFifteenMinutesToTwoDays) {
    struct Case {
        const char* what;
        std::chrono::seconds age;
        const char* answer;
        bool listed;
    } cases[] = {
        {"14 minutes", 14min, "", false},
        {"16 minutes", 16min, "", true},
        {"47 hours", 47h, "", true},
        {"49 hours", 49h, "", false},
        {"authorised since", 1h, "NO_PROTOCOLO_MDFE = 941260000000001", false},
        {"lot status since", 1h, "cd_st_lote_mdfe = 104", false},
        {"not received", 1h, "cd_st_recebto_mdfe = 225", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.Exec("delete from mov_mdfe");
        db.Exec("delete from mov_mdf");
        const int id = Mdfe(company, 7);
        Received(id, c.age);
        if (*c.answer) db.Exec(std::string("update mov_mdfe set ") + c.answer);
        const auto items = LotsWithoutAnswer(session.connection, companies, platform::Now());
        ASSERT_EQ(items.size(), c.listed ? 1u : 0u) << ::testing::PrintToString(Texts(items));
        if (c.listed) {
            EXPECT_EQ(items[0].Text().rfind("Empresa " + kCnpj + ": lote 45 do MDF-e 7 recebido pela SEFAZ há ", 0), 0u)
                << items[0].Text();
        }
    }
}

TEST_F(Pending, FilesWaitingInTheOutboxesForMoreThanFiveMinutes) {
    Outbox(kCnpj, "Envio", "a-mdfe.xml", 4min);
    EXPECT_TRUE(WaitingOutboxes(Root(), companies, std::chrono::system_clock::now()).empty());

    Outbox(kCnpj, "Envio", "b-mdfe.xml", 6min);
    Outbox(kCnpj, "Envio", "c-mdfe.xml", 9min);
    Outbox(kCnpj, "EnvioEmLote", "d-mdfe.xml", 7min);
    Outbox(kOther, "Envio", "e-mdfe.xml", 60min);   // not a company of this cycle
    // Neither a link nor a folder is a waiting document.
    fs::create_symlink(Folder(kCnpj, "Envio/c-mdfe.xml"), Folder(kCnpj, "EnvioEmLote/link-mdfe.xml"));
    fs::last_write_time(Folder(kCnpj, "Envio/c-mdfe.xml"), fs::file_time_type::clock::now() - 9min);
    // A company folder that is a link is not looked behind.
    const int linked = db.AddCompany("55444333000122");
    fs::create_directory_symlink(Folder(kCnpj, ""), Root() + "55444333000122");
    std::vector<Company> withLinked = companies;
    withLinked.push_back({{linked}, "55444333000122"});
    const auto items = WaitingOutboxes(Root(), withLinked, std::chrono::system_clock::now());
    EXPECT_EQ(Texts(items),
              (std::vector<std::string>{"Empresa " + kCnpj +
                                            ": 2 arquivos esperando em Envio\\ há 9 min (o mais antigo: c-mdfe.xml): "
                                            "o transmissor parece parado",
                                        "Empresa " + kCnpj +
                                            ": 1 arquivo esperando em EnvioEmLote\\ há 7 min (o mais antigo: "
                                            "d-mdfe.xml): o transmissor parece parado"}));
}

// An outbox of planted files costs no more than a hundred of them: the look
// counts 100 and names the oldest of those; the look over many companies
// stops after its budget with the window answering between two outboxes,
// and the next one goes on where it stopped, the items of the companies it
// did not come to kept meanwhile.
TEST_F(Pending, TheOutboxLookIsBoundedInFilesAndTime) {
    for (int i = 0; i < 150; ++i) Outbox(kCnpj, "Envio", "f" + std::to_string(i) + "-mdfe.xml", 10min + 1s * i);
    auto items = WaitingOutboxes(Root(), companies, std::chrono::system_clock::now());
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Text().rfind("Empresa " + kCnpj + ": 100 ou mais arquivos esperando em Envio\\ há ", 0), 0u)
        << items[0].Text();
    EXPECT_NE(items[0].Text().find(" (o mais antigo dos 100 vistos: f"), std::string::npos) << items[0].Text();

    std::vector<Company> many;
    for (int c = 0; c < 4; ++c) {
        const std::string cnpj = "1000000000000" + std::to_string(c);
        many.push_back({{db.AddCompany(cnpj)}, cnpj});
        Outbox(cnpj, "EnvioEmLote", "x-mdfe.xml", 10min);
    }
    std::chrono::steady_clock::time_point clock{};
    int pumps = 0;
    OutboxTurn turn{[&] {
                        ++pumps;
                        clock += 600ms;   // a slow share
                    },
                    [&] { return clock; }, 2000ms, 0};
    items = WaitingOutboxes(Root(), many, std::chrono::system_clock::now(), nullptr, {}, &turn);
    EXPECT_EQ(items.size(), 2u);   // two companies, two outboxes each: 2.4 s
    EXPECT_EQ(pumps, 4);
    EXPECT_EQ(turn.first, 2u);
    items = WaitingOutboxes(Root(), many, std::chrono::system_clock::now(), nullptr, {}, &turn);
    EXPECT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].cnpj, many[2].cnpj);
    EXPECT_EQ(turn.first, 0u);   // went through them all

    PendingWatch watch(PendingIntervals{.records = 1h, .outboxes = 30s});
    auto slow = [&] { clock += 600ms; };
    auto now = [&] { return clock; };
    watch.Update(session.connection, Root(), many, false, clock, slow, now);
    EXPECT_EQ(watch.Items().size(), 2u);
    watch.Update(session.connection, Root(), many, false, clock, slow, now);   // due at once: it went on
    EXPECT_EQ(watch.Items().size(), 4u);
    fs::remove(Folder(many[0].cnpj, "EnvioEmLote/x-mdfe.xml"));
    fs::remove(Folder(many[3].cnpj, "EnvioEmLote/x-mdfe.xml"));
    clock += 30s;
    watch.Update(session.connection, Root(), many, false, clock, slow, now);
    EXPECT_EQ(watch.Items().size(), 3u);   // the first two looked at again, the other two kept
}

// One outbox that cannot be listed is named in the journal, once, and the
// others are looked at all the same. Run by a child as an unprivileged user,
// for whom a folder of mode 000 cannot be opened.
TEST_F(Pending, AnOutboxThatCannotBeListedIsSkippedAlone) {
    Outbox(kCnpj, "Envio", "a-mdfe.xml", 10min);
    Outbox(kOther, "Envio", "b-mdfe.xml", 10min);
    for (fs::path p = Folder(kCnpj, "Envio"); p != p.root_path(); p = p.parent_path())
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(Folder(kCnpj, "Envio"), fs::perms::none);
    test::TempDir out;
    fs::permissions(out.path(), fs::perms::all);
    const std::vector<Company> both = {{{company}, kCnpj}, {{other}, kOther}};
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        platform::journal::OpenAt(out.str() + "journal");
        std::string texts;
        for (int look = 0; look < 2; ++look)
            for (const PendingItem& item : WaitingOutboxes(Root(), both, std::chrono::system_clock::now()))
                texts += item.Text() + "\n";
        platform::journal::Close();
        std::ofstream(out.str() + "items") << texts;
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    fs::permissions(Folder(kCnpj, "Envio"), fs::perms::owner_all);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string items = out.Read("items");
    EXPECT_EQ(items.find(kCnpj), std::string::npos) << items;
    EXPECT_NE(items.find("Empresa " + kOther + ": 1 arquivo esperando em Envio\\"), std::string::npos) << items;
    std::string journal;
    for (const auto& entry : fs::directory_iterator(out.path() / "journal"))
        journal += out.Read("journal/" + entry.path().filename().string());
    const std::string line = "pendências: não foi possível listar " + Root() + kCnpj + "\\Envio\\";
    const size_t at = journal.find(line);
    EXPECT_NE(at, std::string::npos) << journal;
    EXPECT_EQ(journal.find(line, at + 1), std::string::npos) << journal;
}

// An outbox is nearly always empty, and on a workstation every listing is a
// round trip to the share: an empty outbox whose stamp has not changed is only
// looked at, once a second listing the folder's time resolution after the
// first found it empty too. What arrives changes its stamp and is listed at
// the next look; a quiet outbox is listed all the same every few minutes.
TEST_F(Pending, AQuietOutboxIsOnlyLookedAtUntilItChanges) {
    CriaPastas(Root(), kCnpj);
    for (const char* outbox : {"Envio", "EnvioEmLote"})
        fs::last_write_time(Folder(kCnpj, outbox), fs::file_time_type::clock::now() - 1h);
    QuietOutboxes quiet;
    QuietOutboxes::Clock::time_point clock{};
    auto look = [&] {
        const uint64_t before = platform::CountedCalls().fileSystem;
        const auto items = WaitingOutboxes(Root(), companies, std::chrono::system_clock::now(), &quiet, clock);
        return std::make_pair(Texts(items), platform::CountedCalls().fileSystem - before);
    };
    EXPECT_GT(look().second, 2u);   // listed
    clock += 1s;
    EXPECT_GT(look().second, 2u);   // listed: the first listing is not yet trusted
    clock += 5s;
    EXPECT_GT(look().second, 2u);   // listed, and now trusted
    clock += 5s;
    auto [texts, calls] = look();
    EXPECT_TRUE(texts.empty());
    EXPECT_EQ(calls, 2u);   // one look at each outbox's stamp

    Outbox(kCnpj, "Envio", "x-mdfe.xml", 6min);
    clock += 5s;
    EXPECT_EQ(look().first.size(), 1u);

    // A share whose folder times do not follow their names: a quiet outbox
    // is listed all the same every few minutes.
    QuietOutboxes rule;
    const platform::FolderStamp stamp{};
    const QuietOutboxes::Clock::time_point t0{};
    rule.Listed("o", stamp, true, t0);
    EXPECT_FALSE(rule.Skip("o", stamp, t0 + 1s));
    rule.Listed("o", stamp, true, t0 + 2s);
    EXPECT_TRUE(rule.Skip("o", stamp, t0 + 3s));
    platform::FolderStamp other = stamp;
    other.index = 1;
    EXPECT_FALSE(rule.Skip("o", other, t0 + 3s));
    EXPECT_FALSE(rule.Skip("o", stamp, t0 + 2s + kTreeCheckInterval));
    rule.Listed("o", stamp, false, t0 + 4s);
    EXPECT_FALSE(rule.Skip("o", stamp, t0 + 5s));
}

TEST_F(Pending, TheListFollowsTheAnswersAndTheJournalTellsEachChangeOnce) {
    platform::journal::OpenAt(db.Dir().str() + "journal");
    const std::string key = tx::ChaveAcesso(kCnpj, 31, 3131);
    const int id = db.AddMdfe(company, key);
    Authorised(id, 31 * 24h);
    const int notice = Mdfe(company, 6);
    Authorised(notice, 6 * 24h);
    Outbox(kCnpj, "Envio", "x-mdfe.xml", 6min);

    PendingWatch watch(PendingIntervals{.records = 1h, .outboxes = 0ms});
    PendingChanges changes =
        watch.Update(session.connection, Root(), companies, false, std::chrono::steady_clock::now());
    ASSERT_EQ(watch.Items().size(), 3u);
    EXPECT_EQ(watch.Items()[0].name, "MDF-e 31");   // worst first
    EXPECT_EQ(watch.Items()[1].name, "Envio\\");
    EXPECT_EQ(watch.Items()[2].name, "MDF-e 6");
    EXPECT_EQ(watch.Alarms(), 2);
    EXPECT_EQ(changes.appeared.size(), 3u);
    EXPECT_EQ(changes.newAlarms, 2);
    EXPECT_TRUE(changes.listChanged);

    // Nothing new: nothing to tell, and the records are not looked at again
    // before their interval.
    changes = watch.Update(session.connection, Root(), companies, false, std::chrono::steady_clock::now());
    EXPECT_TRUE(changes.appeared.empty());
    EXPECT_TRUE(changes.cleared.empty());

    // The closing event arrives through the real processors: the record
    // clears at the update after that pass, ahead of its interval.
    tx::Evento closing;
    closing.chMDFe = key;
    Drop(kCnpj, tx::NomeEvento(key), tx::RetEventoMDFe(closing));
    const Contadores before = m->counters();
    RunPass(kCnpj);
    ASSERT_EQ(m->counters().iMDFeEncerrada, before.iMDFeEncerrada + 1);
    changes = watch.Update(session.connection, Root(), companies, true, std::chrono::steady_clock::now());
    ASSERT_EQ(changes.cleared.size(), 1u);
    EXPECT_EQ(changes.cleared[0].name, "MDF-e 31");

    // The transmitter takes the file: that clears at the next look.
    fs::remove(Folder(kCnpj, "Envio/x-mdfe.xml"));
    changes = watch.Update(session.connection, Root(), companies, false, std::chrono::steady_clock::now());
    ASSERT_EQ(changes.cleared.size(), 1u);
    EXPECT_EQ(changes.cleared[0].name, "Envio\\");
    EXPECT_EQ(watch.Alarms(), 0);
    ASSERT_EQ(watch.Items().size(), 1u);

    platform::journal::Close();
    std::string journal;
    for (const auto& entry : fs::directory_iterator(db.Dir().str() + "journal"))
        journal += db.Dir().Read("journal/" + entry.path().filename().string());
    auto count = [&](const std::string& text) {
        size_t n = 0;
        for (size_t at = journal.find(text); at != std::string::npos; at = journal.find(text, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count("pendência: Empresa " + kCnpj + ": MDF-e 31 autorizado há 31 dias"), 1u) << journal;
    EXPECT_EQ(count("pendência resolvida: empresa " + kCnpj + ", MDF-e 31"), 1u) << journal;
    EXPECT_EQ(count("pendência resolvida: empresa " + kCnpj + ", Envio\\"), 1u) << journal;
    EXPECT_EQ(count("pendência: "), 3u) << journal;
}

// Through the cycle: the window gets the list and the alarm count, one
// balloon tells the new alarm, and the list empties at the cycle that
// applied the closing event, ahead of the records' interval.
TEST_F(Pending, TheCycleShowsTheListAnnouncesANewAlarmOnceAndClearsAtTheClosing) {
    const std::string key = tx::ChaveAcesso(kCnpj, 31, 3131);
    Authorised(db.AddMdfe(company, key), 31 * 24h);
    m->ProcessaEmpresas();
    ASSERT_EQ(ui.pending.size(), 1u);
    EXPECT_TRUE(ui.pending[0].alarm);
    EXPECT_EQ(ui.pending[0].text.rfind("Empresa " + kCnpj + ": MDF-e 31 autorizado há 31 dias e não encerrado", 0), 0u)
        << ui.pending[0].text;
    EXPECT_EQ(ui.pendingAlarms, 1);
    ASSERT_EQ(ui.balloons.size(), 1u);
    EXPECT_EQ(ui.balloons[0], ui.pending[0].text);

    // Nothing changed: nothing drawn again, no second balloon.
    m->ProcessaEmpresas();
    EXPECT_EQ(ui.pendingRedraws, 1);
    EXPECT_EQ(ui.balloons.size(), 1u);

    tx::Evento closing;
    closing.chMDFe = key;
    Drop(kCnpj, tx::NomeEvento(key), tx::RetEventoMDFe(closing));
    m->ProcessaEmpresas();
    EXPECT_EQ(m->counters().iMDFeEncerrada, 1);
    EXPECT_TRUE(ui.pending.empty());
    EXPECT_EQ(ui.pendingAlarms, 0);
    EXPECT_EQ(ui.balloons.size(), 1u);
}

// A name on the share may carry bidirectional controls that make a line
// read otherwise ("a<RLO>lmx.exe" shows as "aexe.xml"): the Pendências
// page, the balloon, the state line and the file-name line escape them as
// the journal does.
TEST_F(Pending, NamesWithBidirectionalControlsAreShownEscaped) {
    const std::string rlo = "\xE2\x80\xAE";
    Outbox(kCnpj, "Envio", "a" + rlo + "lmx.exe-mdfe.xml", 10min);
    Drop(kCnpj, "MDFeb" + rlo + "lmx.exe-sit.xml", "<not a document");
    ui.answers = {false};
    m->ProcessaEmpresas();
    ASSERT_EQ(ui.pending.size(), 1u);
    EXPECT_NE(ui.pending[0].text.find("a\\xe2\\x80\\xaelmx.exe-mdfe.xml"), std::string::npos) << ui.pending[0].text;
    ASSERT_EQ(ui.balloons.size(), 1u);
    EXPECT_EQ(ui.balloons[0], ui.pending[0].text);
    EXPECT_EQ(ui.status.rfind("Deixado em Retorno: MDFeb\\xe2\\x80\\xaelmx.exe-sit.xml (", 0), 0u) << ui.status;
    EXPECT_NE(std::find(ui.fileNames.begin(), ui.fileNames.end(), "MDFeb\\xe2\\x80\\xaelmx.exe-sit.xml"),
              ui.fileNames.end());
    for (const std::string& shown : {ui.pending[0].text, ui.balloons[0], ui.status})
        EXPECT_EQ(shown.find(rlo), std::string::npos) << shown;
}

// The status answer's word closes the item: a closing or a cancellation the
// status query found, the authority's own closing (only the status 132 says
// so), a closing behind a driver inclusion the events' walk does not reach.
// An answer that says the MDF-e is authorised and nothing more leaves it
// listed. Each answer goes through the real processor.
TEST_F(Pending, AStatusAnswerSayingClosedOrCancelledClearsTheOpenMdfe) {
    using Ev = tx::EventoRegistrado;
    struct Case {
        const char* what;
        const char* cStat;
        std::vector<Ev> events;
        bool listed;
    } cases[] = {
        {"closed, 132 with the closing", "132", {Ev{.tpEvento = "110112"}}, false},
        {"the authority's closing, 310112", "132", {Ev{.tpEvento = "310112", .nProtDetalhe = ""}}, false},
        {"closing after a driver inclusion",
         "132",
         {Ev{.tpEvento = "110114", .nProtDetalhe = ""}, Ev{.tpEvento = "110112", .nSeqEvento = "2"}},
         false},
        {"cancelled, 101", "101", {Ev{.tpEvento = "110111", .nProtDetalhe = ""}}, false},
        {"authorised, no events", "100", {}, true},
        {"authorised, a passage only", "100", {Ev{.tpEvento = "510620", .nProtDetalhe = ""}}, true},
        {"authorised, a driver inclusion only", "100", {Ev{.tpEvento = "110114", .nProtDetalhe = ""}}, true},
    };
    int number = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.Exec("delete from mov_mdfe");
        db.Exec("delete from mov_mdf");
        ++number;
        const std::string key = tx::ChaveAcesso(kCnpj, number, 5000 + number);
        Authorised(db.AddMdfe(company, key), 31 * 24h);
        ASSERT_EQ(OpenMdfes(session.connection, companies, platform::Now()).size(), 1u);
        tx::Situacao answer;
        answer.cStat = c.cStat;
        answer.chMDFe = key;
        answer.eventos = c.events;
        Drop(kCnpj, tx::NomeSituacao(key), tx::RetConsSitMDFe(answer));
        RunPass(kCnpj);
        ASSERT_EQ(WhereIs(kCnpj, tx::NomeSituacao(key)), "OK");
        // The authorisation the answer repeats is written again with today's
        // time: put it back a month.
        db.Exec("update mov_mdfe set DH_PROCESSA_MDFE = " + Ago(31 * 24h));
        EXPECT_EQ(OpenMdfes(session.connection, companies, platform::Now()).size(), c.listed ? 1u : 0u);
    }
}

// What a rejection filed in Erro\ says, whatever result or error file
// carries it.
TEST(PendingRejections, AreReadFromResultsAndErrorFiles) {
    const std::string key = tx::ChaveAcesso(kCnpj, 12, 1212);
    const std::string blocker = tx::ChaveAcesso(kCnpj, 7, 707);
    const std::string motive =
        "Rejeição: Existe MDF-e não encerrado há mais de 30 dias para o emitente [chMDFe: " + blocker +
        "][nProt:941260000000007]";
    tx::Processamento refused;
    refused.chMDFe = key;
    refused.cStat = "686";
    refused.xMotivo = motive;
    refused.nProt = "";
    tx::Processamento authorised;
    authorised.chMDFe = key;
    tx::Evento lateCancel;
    lateCancel.chMDFe = key;
    lateCancel.cStat = "220";
    lateCancel.xMotivo = "Rejeição: Prazo de Cancelamento superior ao previsto na Legislação";
    lateCancel.nProt = "";
    tx::Processamento schema;
    schema.sincrono = true;
    schema.cStatLote = "215";
    schema.comProtMDFe = false;
    struct Case {
        const char* what;
        std::string name, content;
        bool rejection;
        const char* cStat;
        std::string key, blocking;
    } cases[] = {
        {"processing result, in infProt", "419000000000001-pro-rec.xml", tx::RetornoProcessamento(refused), true, "686",
         key, blocker},
        {"an authorisation filed in Erro\\", "419000000000001-pro-rec.xml", tx::RetornoProcessamento(authorised), false,
         "", "", ""},
        {"event answer", tx::NomeEvento(key), tx::RetEventoMDFe(lateCancel), true, "220", key, ""},
        {"at the top, the key from the name", "MDFe" + key + "-mdfe.xml", tx::RetornoProcessamento(schema), true, "215",
         key, ""},
        {"error file with the authority's text", "000000000000045-rec.err", tx::ArquivoErro(motive), true, "", "",
         blocker},
        {"error file with a code", "MDFe" + key + "-eve.err",
         tx::ArquivoErro("Rejeição: Duplicidade de MDF-e cStat: 204"), true, "204", key, ""},
        {"the transmitter's own error", "000000000000045-rec.err", tx::ArquivoErro("Certificado vencido"), false, "",
         "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = ReadRejection(c.name, c.content);
        ASSERT_EQ(r.has_value(), c.rejection);
        if (!r) continue;
        EXPECT_EQ(r->cStat, c.cStat);
        EXPECT_EQ(r->key, c.key);
        EXPECT_EQ(r->blockingKey, c.blocking);
        EXPECT_EQ(r->Blocking(), !c.blocking.empty() || std::string(c.cStat) == "686");
        if (!c.blocking.empty()) {
            EXPECT_EQ(r->blockingProtocol, "941260000000007");
        }
        EXPECT_FALSE(r->xMotivo.empty());
    }
}

// A 686 refused through the real processor on one workstation is listed on
// another that moved nothing: the blocking MDF-e named by its number, the
// records saying it was closed (a closing whose answer never reached the
// authority), and the rejection itself with what to do. A closing recorded
// afterwards clears the alarm; the notice stays its day.
TEST_F(Pending, ARejectionNamingTheBlockingMdfeIsListedFromErroOnAnyWorkstation) {
    const std::string key = tx::ChaveAcesso(kCnpj, 12, 1212);
    const std::string blocker = tx::ChaveAcesso(kCnpj, 7, 707);
    db.AddMdfe(company, key);
    const int blocking = db.AddMdfe(company, blocker);
    Authorised(blocking, 40 * 24h);
    db.Exec("update mov_mdfe set NO_PROTOCOLO_ENC_MDFE = 941260000000070, DH_PROCESSA_ENC_MDFE = " + Ago(9 * 24h) +
            " where id_mdf = " + std::to_string(blocking));
    tx::Processamento refused;
    refused.chMDFe = key;
    refused.cStat = "686";
    refused.xMotivo = "Rejeição: Existe MDF-e não encerrado há mais de 30 dias para o emitente [chMDFe: " + blocker +
                      "][nProt:941260000000007]";
    refused.nProt = "";
    Drop(kCnpj, "419000000000001-pro-rec.xml", tx::RetornoProcessamento(refused));
    RunPass(kCnpj);
    ASSERT_EQ(WhereIs(kCnpj, "419000000000001-pro-rec.xml"), "Erro");

    PendingWatch second(PendingIntervals{.records = 1h, .outboxes = 0ms});
    std::chrono::steady_clock::time_point clock{};
    second.Update(session.connection, Root(), companies, false, clock);
    const auto texts = Texts(second.Items());
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0].rfind("Empresa " + kCnpj + ": a SEFAZ recusou o MDF-e 12 há ", 0), 0u) << texts[0];
    EXPECT_NE(
        texts[0].find(" porque o MDF-e 7 (chave " + blocker +
                      ", protocolo 941260000000007) não foi encerrado: encerre-o (o banco o tem como encerrado: o "
                      "encerramento não chegou à SEFAZ)"),
        std::string::npos)
        << texts[0];
    EXPECT_EQ(second.Items()[0].gravity, Gravity::Alarm);
    EXPECT_EQ(texts[1].rfind("Empresa " + kCnpj + ": MDF-e 12 recusado pela SEFAZ há ", 0), 0u) << texts[1];
    EXPECT_NE(texts[1].find("(686: \"Rejeição: Existe MDF-e não encerrado"), std::string::npos) << texts[1];
    EXPECT_NE(texts[1].find("): encerre o MDF-e indicado"), std::string::npos) << texts[1];
    EXPECT_EQ(second.Items()[1].gravity, Gravity::Notice);

    // Unchanged folders are not read again; the list stays.
    clock += 10s;
    second.Update(session.connection, Root(), companies, false, clock);
    EXPECT_EQ(second.Items().size(), 2u);

    // The office closes it again and the closing is recorded: the alarm clears.
    db.Exec("update mov_mdfe set NO_PROTOCOLO_ENC_MDFE = 941260000000071, DH_PROCESSA_ENC_MDFE = " + Ago(0s) +
            " where id_mdf = " + std::to_string(blocking));
    clock += 10s;
    const PendingChanges changes = second.Update(session.connection, Root(), companies, true, clock);
    ASSERT_EQ(changes.cleared.size(), 1u);
    EXPECT_EQ(changes.cleared[0].kind, PendingKind::Blocking);
    ASSERT_EQ(second.Items().size(), 1u);
    EXPECT_EQ(second.Items()[0].kind, PendingKind::Rejected);
}

// A rejection that names no MDF-e (the authority's penalty) says so and
// points to what the records hold open; a later authorisation clears it;
// a rejection older than a day is no longer listed.
TEST_F(Pending, ARejectionWithoutKeyPointsToTheOpenMdfes) {
    CriaPastas(Root(), kCnpj);
    Authorised(Mdfe(company, 31), 31 * 24h);
    auto file = [&](const std::string& name, const std::string& text, std::chrono::seconds age) {
        db.Dir().Write("mdfe/" + kCnpj + "/Erro/" + name, text);
        fs::last_write_time(Folder(kCnpj, "Erro/" + name), fs::file_time_type::clock::now() - age);
    };
    file("000000000000046-rec.err", tx::ArquivoErro("Rejeição: Existe MDF-e não encerrado cStat: 686"), 1h);
    file("000000000000040-rec.err", tx::ArquivoErro("Rejeição: Duplicidade de MDF-e cStat: 204"), 25h);
    PendingWatch watch(PendingIntervals{.records = 0ms, .outboxes = 0ms});
    watch.Update(session.connection, Root(), companies, false, std::chrono::steady_clock::now());
    std::vector<std::string> texts;
    for (const PendingItem& item : watch.Items())
        if (item.kind == PendingKind::Blocking || item.kind == PendingKind::Rejected) texts.push_back(item.Text());
    ASSERT_EQ(texts.size(), 2u) << ::testing::PrintToString(texts);
    EXPECT_NE(texts[0].find("a SEFAZ recusou um MDF-e há 1 h (686) sem dizer qual MDF-e não foi encerrado"),
              std::string::npos)
        << texts[0];
    EXPECT_NE(texts[0].find("encerre os MDF-e em aberto no banco: 31"), std::string::npos) << texts[0];
    EXPECT_NE(texts[1].find("arquivo 000000000000046-rec.err recusado pela SEFAZ"), std::string::npos) << texts[1];

    const int later = Mdfe(company, 32);
    Authorised(later, 10min);
    watch.Update(session.connection, Root(), companies, true, std::chrono::steady_clock::now());
    for (const PendingItem& item : watch.Items()) EXPECT_NE(item.kind, PendingKind::Blocking) << item.Text();
}

// Sent and never answered, and left in Retorno\ by the monitor: one notice a
// folder, the oldest named with why it stays; the authority's answer to the
// not-closed query is not stranded.
TEST_F(Pending, StrandedFilesAreNamed) {
    Outbox(kCnpj, "Enviado/EmProcessamento", "a-mdfe.xml", 14min);
    Outbox(kCnpj, "Enviado/EmProcessamento", "b-mdfe.xml", 16min);
    Outbox(kCnpj, "Enviado/EmProcessamento", "c-mdfe.xml", 40min);
    const std::string key = tx::ChaveAcesso(kCnpj, 3, 303);
    Outbox(kCnpj, "Retorno", "MDFe" + key + "-eve.xml", 12min);
    Outbox(kCnpj, "Retorno", "notas.txt", 11min);
    Outbox(kCnpj, "Retorno", "fresh-sit.xml", 2min);
    Outbox(kCnpj, "Retorno", "1-ret-cons-mdfe-naoenc.xml", 3h);
    PendingWatch watch(PendingIntervals{.records = 1h, .outboxes = 0ms});
    watch.Update(session.connection, Root(), companies, false, std::chrono::steady_clock::now());
    std::vector<std::string> texts;
    for (const PendingItem& item : watch.Items())
        if (item.kind == PendingKind::Stranded) texts.push_back(item.Text());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Empresa " + kCnpj +
                             ": 2 documentos enviados e sem resposta em Enviado\\EmProcessamento\\ há 40 min (o mais "
                             "antigo: c-mdfe.xml): consulte a situação do MDF-e no ERP",
                         "Empresa " + kCnpj +
                             ": 2 arquivos deixados pelo monitor em Retorno\\ há 12 min (o mais antigo: MDFe" + key +
                             "-eve.xml, evento que o monitor não registra, ou de outro documento)"}));
    EXPECT_EQ(WhyLeft("notas.txt"), "o monitor não lê arquivos deste nome");
    EXPECT_EQ(WhyLeft("x-sit.xml"), "não é arquivo de MDF-e, ou não pôde ser lido");
}

// The authority's list of open MDF-e against the records: one it holds open
// that the records have closed, or do not have, is an alarm; one the
// records hold open that it does not list, a notice. A newer answer
// replaces the comparison.
TEST_F(Pending, TheAuthoritysListOfOpenMdfesIsComparedWithTheRecords) {
    const std::string open = tx::ChaveAcesso(kCnpj, 1, 101);
    const std::string closed = tx::ChaveAcesso(kCnpj, 2, 202);
    const std::string unknown = tx::ChaveAcesso(kCnpj, 3, 303);
    const std::string both = tx::ChaveAcesso(kCnpj, 4, 404);
    Authorised(db.AddMdfe(company, open), 2 * 24h);
    const int closedId = db.AddMdfe(company, closed);
    Authorised(closedId, 3 * 24h);
    db.Exec("update mov_mdfe set cd_st_lote_mdfe = 132 where id_mdf = " + std::to_string(closedId));
    Authorised(db.AddMdfe(company, both), 3 * 24h);
    auto answer = [&](const std::string& name, const std::vector<std::string>& keys, std::chrono::seconds age) {
        std::string xml = std::string("<retConsMDFeNaoEnc xmlns=\"") + tx::kNamespace +
                          "\" versao=\"3.00\"><tpAmb>2</tpAmb><verAplic>X</verAplic><cStat>" +
                          (keys.empty() ? "112" : "111") + "</cStat><xMotivo>Consulta</xMotivo><cUF>41</cUF>";
        for (const std::string& k : keys)
            xml += "<infMDFe><chMDFe>" + k + "</chMDFe><nProt>941260000000009</nProt></infMDFe>";
        Outbox(kCnpj, "Retorno", name, age);
        db.Dir().Write("mdfe/" + kCnpj + "/Retorno/" + name, xml + "</retConsMDFeNaoEnc>");
        fs::last_write_time(Folder(kCnpj, "Retorno/" + name), fs::file_time_type::clock::now() - age);
    };
    answer("1-ret-cons-mdfe-naoenc.xml", {closed, unknown, both}, 1h);
    PendingWatch watch(PendingIntervals{.records = 1h, .outboxes = 0ms});
    std::chrono::steady_clock::time_point clock{};
    watch.Update(session.connection, Root(), companies, false, clock);
    auto compared = [&] {
        std::vector<std::pair<Gravity, std::string>> found;
        for (const PendingItem& item : watch.Items())
            if (item.kind == PendingKind::AuthorityList) found.emplace_back(item.gravity, item.Text());
        return found;
    };
    auto list = compared();
    ASSERT_EQ(list.size(), 3u) << ::testing::PrintToString(Texts(watch.Items()));
    EXPECT_EQ(list[0].first, Gravity::Alarm);
    EXPECT_EQ(list[1].first, Gravity::Alarm);
    EXPECT_EQ(list[2].first, Gravity::Notice);
    const std::string all = list[0].second + "\n" + list[1].second + "\n" + list[2].second;
    EXPECT_NE(all.find("a SEFAZ tem o MDF-e 2 (chave " + closed +
                       ", protocolo 941260000000009) como não encerrado há 1 h (1-ret-cons-mdfe-naoenc.xml), e o banco "
                       "o tem como encerrado: o encerramento não chegou à SEFAZ; encerre-o"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("a SEFAZ tem o MDF-e de chave " + unknown + ", protocolo 941260000000009 como não encerrado"),
              std::string::npos)
        << all;
    EXPECT_NE(all.find("MDF-e 1 em aberto no banco há 1 h (1-ret-cons-mdfe-naoenc.xml), mas a SEFAZ não o tem como "
                       "aberto: consulte a situação"),
              std::string::npos)
        << all;
    EXPECT_EQ(all.find("MDF-e 4 "), std::string::npos) << all;

    // A newer answer: none open. The two MDF-e the records hold open are
    // notices now.
    answer("2-ret-cons-mdfe-naoenc.xml", {}, 1min);
    clock += 10s;
    watch.Update(session.connection, Root(), companies, false, clock);
    list = compared();
    ASSERT_EQ(list.size(), 2u) << ::testing::PrintToString(Texts(watch.Items()));
    for (const auto& [gravity, text] : list) EXPECT_EQ(gravity, Gravity::Notice) << text;
}

TEST_F(Pending, AFailedLookIsJournaledOnceAndKeepsWhatWasFound) {
    platform::journal::OpenAt(db.Dir().str() + "journal");
    Authorised(Mdfe(company, 40), 40 * 24h);
    PendingWatch watch(PendingIntervals{.records = 0ms, .outboxes = 0ms});
    watch.Update(session.connection, Root(), companies, false, std::chrono::steady_clock::now());
    ASSERT_EQ(watch.Items().size(), 1u);

    // The records cannot be read: the item stays as it was, and the cycle
    // that asked goes on.
    test::Session nowhere(db.Dir().str() + "nowhere/ERP.FDB");
    for (int i = 0; i < 3; ++i) {
        PendingChanges changes;
        EXPECT_NO_THROW(
            changes = watch.Update(nowhere.connection, Root(), companies, true, std::chrono::steady_clock::now()));
        EXPECT_TRUE(changes.cleared.empty());
        ASSERT_EQ(watch.Items().size(), 1u);
        EXPECT_EQ(watch.Items()[0].name, "MDF-e 40");
    }
    platform::journal::Close();
    std::string journal;
    for (const auto& entry : fs::directory_iterator(db.Dir().str() + "journal"))
        journal += db.Dir().Read("journal/" + entry.path().filename().string());
    size_t told = 0;
    for (size_t at = journal.find("pendências: não foi possível consultar os MDF-e em aberto"); at != std::string::npos;
         at = journal.find("pendências: não foi possível consultar os MDF-e em aberto", at + 1))
        ++told;
    EXPECT_EQ(told, 1u) << journal;
}

}   // namespace
}   // namespace velmora
