/*
 * Builds the monitor's list of pending items from the ERP records (MDF-e authorised and still
 * open, lots received without an answer), from the outboxes (files waiting too long) and, through
 * PendingFiles, from each company's folders. PendingWatch::Update decides by the steady clock
 * which looks are due and runs them. A look that is not due, or that fails, keeps the last items
 * of its kind, aged by the time since the last update. The outboxes are looked at within a time
 * budget and resumed from outboxesFrom_ at the next call. The new list is sorted worst first and
 * compared by Key with the last one to report what appeared, what cleared and whether the shown
 * list changed.
 */
#include "monitor/PendingWatch.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

#include "monitor/FolderWatch.h"
#include "platform/Journal.h"
#include "platform/Locale.h"
#include "platform/Text.h"
#include "processors/Pastas.h"

namespace velmora {

namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

// A local date and time as seconds on a line: the ERP's date-times and the
// workstation's clock are both local, so their difference is what the
// office's calendar says.
std::chrono::sys_seconds OnLine(const platform::LocalDateTime& t) {
    // sys_days treats the local date as if it were on the UTC line, so only differences between
    // two OnLine values mean anything. For example, 10.03.2015 14:25:30 becomes that day's
    // sys_days plus 14 h 25 min 30 s.
    const std::chrono::year_month_day day{std::chrono::year(t.year), std::chrono::month(static_cast<unsigned>(t.month)),
                                          std::chrono::day(static_cast<unsigned>(t.day))};
    return std::chrono::sys_days(day) + std::chrono::hours(t.hour) + std::chrono::minutes(t.minute) + seconds(t.second);
}

// Inverse of OnLine: flooring to days keeps the time of day in [0, 24 h) even for instants before
// the epoch.
platform::LocalDateTime FromLine(std::chrono::sys_seconds s) {
    const auto days = std::chrono::floor<std::chrono::days>(s);
    const std::chrono::year_month_day day(days);
    const std::chrono::hh_mm_ss time(s - days);
    return {static_cast<int>(day.year()),
            static_cast<int>(static_cast<unsigned>(day.month())),
            static_cast<int>(static_cast<unsigned>(day.day())),
            static_cast<int>(time.hours().count()),
            static_cast<int>(time.minutes().count()),
            static_cast<int>(time.seconds().count())};
}

// A date-time as the statements quote it: day first.
std::string SqlDateTime(std::chrono::sys_seconds s) {
    // For example, 10 March 2015 14:25:30 gives '10.03.2015 14:25:30', quotes included, ready to
    // splice into a statement.
    const platform::LocalDateTime t = FromLine(s);
    char text[64];
    std::snprintf(text, sizeof text, "'%02d.%02d.%04d %02d:%02d:%02d'", t.day, t.month, t.year, t.hour, t.minute,
                  t.second);
    return text;
}

// A timestamp column as the server casts it to text ("2015-03-10
// 14:25:30.0000"); nullopt for anything else.
std::optional<std::chrono::sys_seconds> ReadDateTime(const db::Field& field) {
    // A null column gives nullopt, and the callers skip such rows.
    if (field.IsNull()) return std::nullopt;
    platform::LocalDateTime t;
    // Only the six leading numbers are read: "2015-03-10 14:25:30.0000" gives 30 seconds and the
    // fraction is ignored. Text that does not start with six numbers gives nullopt.
    if (std::sscanf(field.AsString().c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute,
                    &t.second) != 6)
        return std::nullopt;
    return OnLine(t);
}

// The companies' ids as the condition of a statement, in groups the server
// takes (an IN list holds at most 1,500 values).
std::vector<std::string> IdConditions(const std::vector<Company>& companies, const std::string& column) {
    // Groups of 1000 stay under the 1,500 limit. For example, 2,300 ids give three conditions of
    // 1000, 1000 and 300, and each becomes its own statement. With no ids the result is empty, so
    // no statement runs.
    constexpr size_t kGroup = 1000;
    std::vector<int32_t> ids;
    for (const Company& company : companies) ids.insert(ids.end(), company.ids.begin(), company.ids.end());
    std::vector<std::string> conditions;
    for (size_t start = 0; start < ids.size(); start += kGroup) {
        std::string list;
        for (size_t i = start; i < std::min(ids.size(), start + kGroup); ++i)
            list += (list.empty() ? "" : ", ") + std::to_string(ids[i]);
        conditions.push_back(" " + column + " in (" + list + ")");
    }
    return conditions;
}

// The first company listing the id wins; an id no company lists gives "", which leaves the item's
// cnpj empty.
std::string CnpjOf(const std::vector<Company>& companies, int32_t id) {
    for (const Company& company : companies)
        if (std::find(company.ids.begin(), company.ids.end(), id) != company.ids.end()) return company.cnpj;
    return {};
}

// Gravity depends on age alone, which is why kept OpenMdfe items are reclassified as they age:
// below kOpenMdfeAlarm an item is a notice, at or past it an alarm.
Gravity OpenMdfeGravity(seconds age) { return age >= kOpenMdfeAlarm ? Gravity::Alarm : Gravity::Notice; }

std::string OpenMdfeRest(Gravity gravity) {
    return gravity == Gravity::Alarm
               ? " e não encerrado: a SEFAZ recusa novos MDF-e deste emitente até que seja encerrado"
               : " e não encerrado: a SEFAZ já recusa novos MDF-e do mesmo veículo; encerre-o no ERP ao fim da viagem";
}

// Within the same gravity a lower rank sorts first, and kinds that share a rank are ordered by
// age. The final return is reached only for a value outside the listed enumerators.
int Rank(PendingKind kind) {
    switch (kind) {
    case PendingKind::OpenMdfe: return 0;
    case PendingKind::NotPrinted: return 1;
    case PendingKind::TransmitterStopped: return 2;
    case PendingKind::LotWithoutAnswer: return 3;
    case PendingKind::Blocking: return 0;
    case PendingKind::AuthorityList: return 0;
    case PendingKind::Rejected: return 2;
    case PendingKind::Stranded: return 2;
    }
    return 4;
}

void SortWorstFirst(std::vector<PendingItem>& items) {
    // The sort key is alarms first, then rank, then oldest first (the age negated), then cnpj and
    // name. stable_sort keeps the input order of items equal on all five.
    std::stable_sort(items.begin(), items.end(), [](const PendingItem& a, const PendingItem& b) {
        return std::make_tuple(a.gravity == Gravity::Alarm ? 0 : 1, Rank(a.kind), -a.age.count(), a.cnpj, a.name) <
               std::make_tuple(b.gravity == Gravity::Alarm ? 0 : 1, Rank(b.kind), -b.age.count(), b.cnpj, b.name);
    });
}

}   // namespace

// Each unit is truncated: 50 h gives "2 dias", 30 h gives "1 dia", 90 min gives "1 h" and 59 s
// gives "0 min".
std::string AgeText(seconds age) {
    using namespace std::chrono;
    if (age >= days(2)) return std::to_string(duration_cast<days>(age).count()) + " dias";
    if (age >= days(1)) return "1 dia";
    if (age >= hours(1)) return std::to_string(duration_cast<hours>(age).count()) + " h";
    return std::to_string(duration_cast<minutes>(age).count()) + " min";
}

// The key leaves out age, gravity and text, so an item that only grows older is still recognised
// as the same item across updates.
std::string PendingItem::Key() const { return std::to_string(static_cast<int>(kind)) + "|" + cnpj + "|" + name; }

std::string PendingItem::Text() const {
    // NotPrinted items are shown without an age.
    if (kind == PendingKind::NotPrinted) return "Empresa " + cnpj + ": " + subject + rest;
    return "Empresa " + cnpj + ": " + subject + " há " + AgeText(age) + rest;
}

std::string SqlLocalTime(std::chrono::system_clock::time_point t) {
    // A system time is placed on the local clock by its distance from now. For example, t twenty
    // minutes ago with a local now of 14:25:30 gives 14:05:30. Both clocks are read at nearly the
    // same moment.
    return SqlDateTime(OnLine(platform::Now()) - duration_cast<seconds>(std::chrono::system_clock::now() - t));
}

std::optional<std::chrono::system_clock::time_point> ReadSystemTime(const db::Field& field) {
    const auto local = ReadDateTime(field);
    if (!local) return std::nullopt;
    // The reverse of SqlLocalTime: the local value's distance from the local now is subtracted
    // from the system now.
    return std::chrono::system_clock::now() - (OnLine(platform::Now()) - *local);
}

OldFiles OlderThan(const std::vector<platform::HeldFolder::StampedName>& names,
                   std::chrono::system_clock::time_point now, seconds limit,
                   const std::function<bool(const std::string&)>& skip) {
    OldFiles old;
    for (const auto& [name, stamp] : names) {
        if (skip && skip(name)) continue;
        const seconds age = duration_cast<seconds>(now - stamp.written);
        // A file exactly at the limit does not count. Among files of equal age, the first in
        // listing order stays the oldest.
        if (age <= limit) continue;
        ++old.count;
        if (age > old.oldestAge) {
            old.oldestAge = age;
            old.oldest = name;
        }
    }
    return old;
}

std::vector<std::string> OpenMdfeStatements(const std::vector<Company>& companies, const platform::LocalDateTime& now) {
    std::vector<std::string> statements;
    // One statement per group of ids. It selects MDF-e with status 100 and a protocol that
    // kStillOpen deems open and that were processed at least kOpenMdfeNotice before now.
    for (const std::string& companyCondition : IdConditions(companies, "mm.id_empresa"))
        statements.push_back(" select mm.id_empresa, mm.NO_DOC_MDF, md.DH_PROCESSA_MDFE from mov_mdf mm inner join"
                             " mov_mdfe md on (mm.id_mdf = md.id_mdf) where" +
                             companyCondition +
                             " and md.CD_ST_MDFE = 100 and md.NO_PROTOCOLO_MDFE is not null"
                             " and" +
                             std::string(kStillOpen) +
                             " and md.DH_PROCESSA_MDFE <= " + SqlDateTime(OnLine(now) - kOpenMdfeNotice));
    return statements;
}

std::vector<std::string> LotStatements(const std::vector<Company>& companies, const platform::LocalDateTime& now) {
    std::vector<std::string> statements;
    // A lot is selected when received (103) with no protocol and no lot status, received at least
    // kLotWithoutAnswer ago but less than kLotForgotten ago; older lots are left out.
    for (const std::string& companyCondition : IdConditions(companies, "mm.id_empresa"))
        statements.push_back(" select mm.id_empresa, mm.NO_DOC_MDF, md.NO_LOTE_MDFE, md.dh_recebto_mdfe from mov_mdf mm"
                             " inner join mov_mdfe md on (mm.id_mdf = md.id_mdf) where" +
                             companyCondition +
                             " and md.cd_st_recebto_mdfe = 103 and md.NO_PROTOCOLO_MDFE is null"
                             " and md.cd_st_lote_mdfe is null and md.dh_recebto_mdfe <= " +
                             SqlDateTime(OnLine(now) - kLotWithoutAnswer) + " and md.dh_recebto_mdfe > " +
                             SqlDateTime(OnLine(now) - kLotForgotten));
    return statements;
}

std::vector<PendingItem> OpenMdfes(db::Connection& connection, const std::vector<Company>& companies,
                                   const platform::LocalDateTime& now) {
    std::vector<PendingItem> items;
    const std::chrono::sys_seconds clock = OnLine(now);
    for (const std::string& statement : OpenMdfeStatements(companies, now)) {
        db::Query query(connection, "qryPendencias");
        query.SetSQL(statement);
        query.Open();
        for (; !query.Eof(); query.Next()) {
            // A row whose date cannot be read gives no item instead of failing the whole look.
            const auto authorised = ReadDateTime(query.FieldByName("DH_PROCESSA_MDFE"));
            if (!authorised) continue;
            PendingItem item;
            item.kind = PendingKind::OpenMdfe;
            item.cnpj = CnpjOf(companies, query.FieldByName("id_empresa").AsInteger());
            item.name = "MDF-e " + query.FieldByName("NO_DOC_MDF").AsString();
            item.subject = item.name + " autorizado";
            // The authorised time and clock are both local, so their difference is the office's
            // calendar age.
            item.age = clock - *authorised;
            item.gravity = OpenMdfeGravity(item.age);
            item.rest = OpenMdfeRest(item.gravity);
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::vector<PendingItem> LotsWithoutAnswer(db::Connection& connection, const std::vector<Company>& companies,
                                           const platform::LocalDateTime& now) {
    std::vector<PendingItem> items;
    const std::chrono::sys_seconds clock = OnLine(now);
    for (const std::string& statement : LotStatements(companies, now)) {
        db::Query query(connection, "qryPendencias");
        query.SetSQL(statement);
        query.Open();
        for (; !query.Eof(); query.Next()) {
            const auto received = ReadDateTime(query.FieldByName("dh_recebto_mdfe"));
            if (!received) continue;
            PendingItem item;
            item.kind = PendingKind::LotWithoutAnswer;
            item.cnpj = CnpjOf(companies, query.FieldByName("id_empresa").AsInteger());
            const std::string lot = query.FieldByName("NO_LOTE_MDFE").AsString();
            // The name carries both the lot and the MDF-e number so that keys tell lots apart; an
            // empty lot number gives "lote do MDF-e 12".
            item.name =
                (lot.empty() ? "lote" : "lote " + lot) + " do MDF-e " + query.FieldByName("NO_DOC_MDF").AsString();
            item.subject = item.name + " recebido pela SEFAZ";
            item.age = clock - *received;
            item.rest = " e sem resposta do processamento: aguarde, ou consulte a situação do MDF-e no ERP";
            items.push_back(std::move(item));
        }
    }
    return items;
}

// Past this many outboxes (the root changed often) the memory starts afresh.
QuietOutboxes::QuietOutboxes() : QuietFolderRule(kTreeCheckInterval, 8192) {}

std::vector<PendingItem> WaitingOutboxes(const std::string& root, const std::vector<Company>& companies,
                                         std::chrono::system_clock::time_point now, QuietOutboxes* quiet,
                                         QuietOutboxes::Clock::time_point clock, OutboxTurn* turn) {
    std::vector<PendingItem> items;
    // The turn resumes where the last one stopped, clamped so that a shorter company list is not
    // indexed past its end. first is reset to 0, which is how a completed pass reports itself.
    const size_t first = turn ? std::min(turn->first, companies.size()) : 0;
    const auto started = turn && turn->now ? turn->now() : std::chrono::steady_clock::time_point{};
    if (turn) turn->first = 0;
    for (size_t c = first; c < companies.size(); ++c) {
        const Company& company = companies[c];
        // The budget is checked only after the first company of the turn, so each turn gets
        // through at least one company even with a zero budget.
        if (turn && turn->now && c > first && turn->now() - started >= turn->budget) {
            turn->first = c;   // the rest at the next look
            break;
        }
        for (FolderKind kind : {FolderKind::Envio, FolderKind::EnvioEmLote}) {
            // pump, when given, is called before each folder is listed.
            if (turn && turn->pump) turn->pump();
            const std::string folder = MontaCaminho(kind, root, company.cnpj);
            // A company whose tree is not there yet has nothing waiting; an
            // outbox that is a link has no stamp of a folder, and one whose
            // company folder is a link cannot be held: its pass refuses the
            // company and says so, and nothing behind the link is listed.
            const std::optional<platform::FolderStamp> stamp = platform::FolderStampOf(folder);
            if (!stamp) continue;
            // When the quiet rule skips a folder by its unchanged stamp, that folder gives no item
            // this time.
            if (quiet && quiet->Skip(folder, *stamp, clock)) continue;
            std::vector<platform::HeldFolder::StampedName> names;
            bool more = false;
            try {
                platform::HeldFolder held(root, folder);
                names = held.ListStamped("*", kOutboxFilesLooked, more);
            } catch (const platform::FolderIsLink&) {
                continue;
            } catch (const Error& e) {
                // This outbox alone: the others are looked at all the same.
                platform::journal::WriteOnce("pendências: não foi possível listar " + folder + ": " + e.TypeName() +
                                             ": " +
                                             platform::Excerpt(e.Message(), platform::kMessageExcerptCharacters));
                continue;
            }
            // The rule is told the stamp and whether the folder came back empty, for its decision
            // at later looks.
            if (quiet) quiet->Listed(folder, *stamp, names.empty(), clock);
            const OldFiles waiting = OlderThan(names, now, kOutboxWaiting);
            if (waiting.count == 0) continue;
            PendingItem item;
            item.kind = PendingKind::TransmitterStopped;
            item.gravity = Gravity::Alarm;
            item.cnpj = company.cnpj;
            item.name = (kind == FolderKind::Envio ? "Envio\\" : "EnvioEmLote\\");
            // For example, three old files give "3 arquivos esperando"; one old file with more
            // gives "1 ou mais arquivos esperando".
            item.subject = std::to_string(waiting.count) + (more ? " ou mais" : "") +
                           (waiting.count == 1 && !more ? " arquivo esperando" : " arquivos esperando") + " em " +
                           item.name;
            item.age = waiting.oldestAge;
            // When more is set, the count and the oldest file cover only the names listed, and the
            // text says how many were seen.
            item.rest = std::string(" (o mais antigo") +
                        (more ? " dos " + std::to_string(names.size()) + " vistos" : "") + ": " +
                        platform::Excerpt(waiting.oldest) + "): o transmissor parece parado";
            items.push_back(std::move(item));
        }
    }
    return items;
}

int PendingWatch::Alarms() const {
    return static_cast<int>(
        std::count_if(items_.begin(), items_.end(), [](const PendingItem& i) { return i.gravity == Gravity::Alarm; }));
}

PendingChanges PendingWatch::Update(db::Connection& connection, const std::string& root,
                                    const std::vector<Company>& companies, bool answered,
                                    std::chrono::steady_clock::time_point clock, const std::function<void()>& pump,
                                    const std::function<std::chrono::steady_clock::time_point()>& engineClock,
                                    const std::vector<PendingItem>& own) {
    // A look is due when it has never run or when its interval has passed on the steady clock.
    auto due = [&](const std::optional<std::chrono::steady_clock::time_point>& last, std::chrono::milliseconds every) {
        return !last || clock - *last >= every;
    };
    // An answer forces a records look whatever the interval.
    const bool lookRecords = answered || due(recordsLooked_, intervals_.records);
    const bool lookOutboxes = due(outboxesLooked_, intervals_.outboxes);
    // The files' items that need the records follow them at the outboxes'
    // next look (a closing recorded clears what it blocked).
    filesDueRecords_ = filesDueRecords_ || lookRecords;

    // What is not looked at again keeps its items, older by the time since
    // the last update.
    std::vector<PendingItem> next;
    // The time since the last update, zero on the first call; kept items age by it.
    const seconds elapsed = duration_cast<seconds>(clock - lastUpdate_.value_or(clock));
    // Items are copied from the last list; only OpenMdfe items get their gravity and text
    // recomputed, so a kept notice can turn into an alarm.
    auto keep = [&](PendingKind kind) {
        for (PendingItem item : items_)
            if (item.kind == kind) {
                item.age += elapsed;
                if (kind == PendingKind::OpenMdfe) {
                    item.gravity = OpenMdfeGravity(item.age);
                    item.rest = OpenMdfeRest(item.gravity);
                }
                next.push_back(std::move(item));
            }
    };
    // A look that fails keeps what the last one found.
    auto look = [&](PendingKind kind, bool now, const char* what, auto&& find) {
        if (!now) return keep(kind);
        try {
            // find returns its whole vector before anything is appended, so a throw leaves no
            // partial results, only the kept ones.
            for (PendingItem& item : find()) next.push_back(std::move(item));
        } catch (const Error& e) {
            platform::journal::WriteOnce(std::string("pendências: não foi possível ") + what + ": " + e.TypeName() +
                                         ": " + platform::Excerpt(e.Message(), platform::kMessageExcerptCharacters));
            keep(kind);
        }
    };
    // Both record statements use the same local now, so their time windows line up.
    const platform::LocalDateTime now = platform::Now();
    look(PendingKind::OpenMdfe, lookRecords, "consultar os MDF-e em aberto",
         [&] { return OpenMdfes(connection, companies, now); });
    look(PendingKind::LotWithoutAnswer, lookRecords, "consultar os lotes sem resposta",
         [&] { return LotsWithoutAnswer(connection, companies, now); });
    // The outboxes within a budget, like a pass: a look that ran out of time
    // keeps the items of the companies it did not come to, and goes on with
    // them at the next cycle.
    OutboxTurn turn{pump, engineClock, std::chrono::milliseconds(2000), outboxesFrom_};
    // The turn's start is saved here because WaitingOutboxes overwrites turn.first.
    const size_t lookedFrom = outboxesFrom_;
    static constexpr PendingKind kFileKinds[] = {PendingKind::Blocking, PendingKind::AuthorityList,
                                                 PendingKind::Rejected, PendingKind::Stranded};
    // While the outboxes are not due, the folder items are kept with them; TransmitterStopped is
    // kept by look itself.
    if (!lookOutboxes)
        for (PendingKind kind : kFileKinds) keep(kind);
    look(PendingKind::TransmitterStopped, lookOutboxes, "listar as pastas de envio", [&] {
        const auto systemNow = std::chrono::system_clock::now();
        std::vector<PendingItem> found = WaitingOutboxes(root, companies, systemNow, &quietOutboxes_, clock, &turn);
        // A finished turn (first 0) covers up to the end. For example, with 10 companies, starting
        // at 4 and stopping at 7, the folders of companies 4 to 6 are looked at.
        const size_t end = turn.first == 0 ? companies.size() : turn.first;
        // The company folders' other looks, over the companies the outboxes'
        // look came to. A company whose records cannot be read keeps what
        // the last look found.
        std::vector<std::string> failed;
        for (size_t c = std::min(lookedFrom, companies.size()); c < end; ++c) {
            if (pump) pump();
            try {
                for (PendingItem& item :
                     files_.Look(connection, root, companies[c], systemNow, quietOutboxes_, clock, filesDueRecords_)
                         .items)
                    found.push_back(std::move(item));
            } catch (const Error& e) {
                platform::journal::WriteOnce("pendências: não foi possível comparar as pastas da empresa " +
                                             companies[c].cnpj + " com o banco: " + e.TypeName() + ": " +
                                             platform::Excerpt(e.Message(), platform::kMessageExcerptCharacters));
                // The failed companies' earlier folder items are carried over below.
                failed.push_back(companies[c].cnpj);
            }
        }
        // Companies are matched by cnpj against the range this turn covered.
        auto looked = [&](const std::string& cnpj) {
            for (size_t c = std::min(lookedFrom, companies.size()); c < end; ++c)
                if (companies[c].cnpj == cnpj) return true;
            return false;
        };
        auto fileKind = [](PendingKind kind) {
            return std::find(std::begin(kFileKinds), std::end(kFileKinds), kind) != std::end(kFileKinds);
        };
        // Carried over with their age advanced: TransmitterStopped items of companies this turn
        // did not reach, and folder items of companies not reached or whose look failed.
        for (const PendingItem& item : items_)
            if ((item.kind == PendingKind::TransmitterStopped && !looked(item.cnpj)) ||
                (fileKind(item.kind) &&
                 (!looked(item.cnpj) || std::find(failed.begin(), failed.end(), item.cnpj) != failed.end()))) {
                PendingItem kept = item;
                kept.age += duration_cast<seconds>(clock - lastUpdate_.value_or(clock));
                found.push_back(std::move(kept));
            }
        return found;
    });
    // The caller's own items join unchanged and are sorted with the rest.
    next.insert(next.end(), own.begin(), own.end());
    if (lookRecords) recordsLooked_ = clock;
    if (lookOutboxes) {
        // Only a completed turn marks the outboxes as looked and clears filesDueRecords_. After a
        // partial turn the outboxes stay due, so the next update continues from outboxesFrom_.
        outboxesFrom_ = turn.first;
        if (turn.first == 0) {
            outboxesLooked_ = clock;
            filesDueRecords_ = false;
        }
    }
    lastUpdate_ = clock;
    // The list is sorted before comparison, because listChanged compares position by position.
    SortWorstFirst(next);

    PendingChanges changes;
    // One entry per key, the later item winning. Entries are erased as they are matched, so those
    // left over are the cleared items.
    std::map<std::string, const PendingItem*> before;
    for (const PendingItem& item : items_) before[item.Key()] = &item;
    for (const PendingItem& item : next) {
        auto was = before.find(item.Key());
        // An item counts as appeared when its key is new or when it has just become an alarm;
        // newAlarms counts the alarms among them.
        if (was == before.end() || (item.gravity == Gravity::Alarm && was->second->gravity != Gravity::Alarm)) {
            changes.appeared.push_back(item);
            if (item.gravity == Gravity::Alarm) ++changes.newAlarms;
        }
        if (was != before.end()) before.erase(was);
    }
    for (const auto& [key, item] : before) changes.cleared.push_back(*item);
    // The list counts as changed when its size differs or any position differs in text or gravity,
    // which includes a shown age moving, such as 14 min becoming 15 min.
    changes.listChanged = next.size() != items_.size() ||
                          !std::equal(next.begin(), next.end(), items_.begin(), [](const auto& a, const auto& b) {
                              return a.Text() == b.Text() && a.gravity == b.gravity;
                          });
    for (const PendingItem& item : changes.appeared) platform::journal::Write("pendência: " + item.Text());
    for (const PendingItem& item : changes.cleared)
        platform::journal::Write("pendência resolvida: empresa " + item.cnpj + ", " + item.name);
    // The pointers held in before point into the old items_, so they must not be used after this
    // assignment.
    items_ = std::move(next);
    return changes;
}

}   // namespace velmora
