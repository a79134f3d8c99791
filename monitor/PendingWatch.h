#pragma once
// "Pendências": what is about to stop the office although nothing arrives to
// say so. The monitor sees both sides, the ERP's records and the exchange
// tree, and warns of
//  - an authorised MDF-e left open: the tax authority refuses new MDF-e of
//    the same vehicle a few days after its authorisation, and every new one
//    of the emitter once it is a month old;
//  - a lot the authority received (status 103) whose processing result never
//    came: the user cannot tell whether to wait or to send it again;
//  - documents waiting in "\Envio\" or "\EnvioEmLote\" that the transmitter
//    does not take: it is closed, hung, or its certificate expired;
//  - what the company folders say (PendingFiles.h): the authority's
//    rejections and the open MDF-e they name, files stranded, the
//    authority's own list of open MDF-e.
// It only reads: the records are never written and the tree's files are
// listed and a few small ones read, never written or moved.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/Database.h"
#include "monitor/PendingFiles.h"
#include "monitor/QuietFolders.h"
#include "platform/FileSystem.h"
#include "processors/Pastas.h"

namespace velmora {

// The limits, as the README lists them.
// An authorised MDF-e not closed: a notice from 5 whole days after its
// authorisation (the authority then refuses new MDF-e of the same vehicle),
// an alarm from 30 (it refuses every new MDF-e of the emitter).
inline constexpr std::chrono::hours kOpenMdfeNotice{5 * 24};
inline constexpr std::chrono::hours kOpenMdfeAlarm{30 * 24};
// A lot received (103) with no result: listed from 15 minutes after its
// receipt; after 48 hours it leaves the list by itself (a lot the authority
// refused as a whole, or one the user has long since sent again).
inline constexpr std::chrono::minutes kLotWithoutAnswer{15};
inline constexpr std::chrono::hours kLotForgotten{48};
// A document waiting in an outbox for longer than the transmitter's normal
// work takes.
inline constexpr std::chrono::minutes kOutboxWaiting{5};

// How often each side is looked at. The tree is a share: its outboxes are
// listed at most every 30 s. The records are looked at when the monitor
// starts, every 10 minutes, and right after a pass that applied an
// authorisation, a closing or a cancellation (so that an item clears within
// a tick of its answer).
struct PendingIntervals {
    std::chrono::milliseconds records{std::chrono::minutes(10)};
    std::chrono::milliseconds outboxes{std::chrono::seconds(30)};
};

enum class PendingKind {
    OpenMdfe,
    LotWithoutAnswer,
    TransmitterStopped,
    NotPrinted,
    Blocking,        // the authority refused an MDF-e because another is not closed
    AuthorityList,   // the authority's list of open MDF-e and the records disagree
    Rejected,        // a rejection of the last day, as "\Erro\" has it
    Stranded,        // sent and never answered, or left in "\Retorno\"
};
enum class Gravity { Notice, Alarm };

// One line of the list.
struct PendingItem {
    PendingKind kind = PendingKind::OpenMdfe;
    Gravity gravity = Gravity::Notice;
    std::string cnpj;
    std::string name;              // what it is about: "MDF-e 123", "lote 45 do MDF-e 123", "Envio\\"
    std::string subject;           // the line's start: "MDF-e 123 autorizado"
    std::chrono::seconds age{0};   // since the authorisation, the receipt, or the oldest file's last write
    std::string rest;              // the line's end, after the age: what it means
    // Tells one item from another across looks: the kind, the company and
    // what the item is about (not its age or gravity).
    std::string Key() const;
    // The line the list shows and the journal writes: "Empresa <CNPJ>:
    // <subject> há <age><rest>"; an MDF-e not printed says no age:
    // "Empresa <CNPJ>: <subject><rest>".
    std::string Text() const;
};

// Whole periods of `unit` in `age` ("há 6 dias"), the way the list says ages.
std::string AgeText(std::chrono::seconds age);

// What makes an authorised MDF-e open, as a statement's condition on
// mov_mdfe md: no closing and no cancellation recorded, and no status
// answer that said it closed (132, the authority's own closing among them)
// or cancelled (101), which the status answer writes in cd_st_lote_mdfe.
inline constexpr const char* kStillOpen = " md.NO_PROTOCOLO_ENC_MDFE is null and md.NO_PROTOCOLO_CAN_MDFE is null"
                                          " and (md.cd_st_lote_mdfe is null or md.cd_st_lote_mdfe not in (101, 132))";

// A moment of the system's clock (a file's time) as a statement quotes the
// ERP's local date-times: "'10.03.2015 14:25:30'".
std::string SqlLocalTime(std::chrono::system_clock::time_point t);
// The other way: a timestamp column (one of the ERP's local date-times) as a
// moment of the system's clock; nullopt when null.
std::optional<std::chrono::system_clock::time_point> ReadSystemTime(const db::Field& field);

// The files of a listing older than `limit` at `now` (those `skip` says
// nothing about left out): how many, and the oldest with its age.
struct OldFiles {
    int count = 0;
    std::string oldest;
    std::chrono::seconds oldestAge{0};
};
OldFiles OlderThan(const std::vector<platform::HeldFolder::StampedName>& names,
                   std::chrono::system_clock::time_point now, std::chrono::seconds limit,
                   const std::function<bool(const std::string&)>& skip = {});

// The statements of the records' looks (one per group of companies): an
// authorised MDF-e left open, a lot received without answer.
std::vector<std::string> OpenMdfeStatements(const std::vector<Company>& companies, const platform::LocalDateTime& now);
std::vector<std::string> LotStatements(const std::vector<Company>& companies, const platform::LocalDateTime& now);

// The looks themselves, each one statement (or one listing per company and
// outbox) for all companies. `now` is the workstation's local time, the
// clock the ERP writes its date-times with.
std::vector<PendingItem> OpenMdfes(db::Connection& connection, const std::vector<Company>& companies,
                                   const platform::LocalDateTime& now);
std::vector<PendingItem> LotsWithoutAnswer(db::Connection& connection, const std::vector<Company>& companies,
                                           const platform::LocalDateTime& now);
// The outboxes a listing found empty: on a workstation every listing is a
// round trip to the share, and an outbox is empty nearly always. The rule a
// quiet return folder follows (QuietFolderRule), an outbox listed all the
// same every kTreeCheckInterval. The company folders' other looks
// (PendingFiles) keep their listing and say Listed(..., true): while the
// stamp stays, the names they hold are those.
class QuietOutboxes : public QuietFolderRule {
public:
    QuietOutboxes();
};

// How many files of one outbox the look counts: past it the item says "100
// ou mais" and names the oldest of those it looked at. An outbox of a
// hundred thousand planted files costs no more than one of a hundred.
inline constexpr size_t kOutboxFilesLooked = 100;

// What lets the outboxes' look work like a pass: the window answers between
// two outboxes, and the look stops once it has worked `budget` on the
// engine's clock, the next look going on with the company it did not come
// to (`first`, 0 once it went through them all).
struct OutboxTurn {
    std::function<void()> pump;
    std::function<std::chrono::steady_clock::time_point()> now;
    std::chrono::milliseconds budget{2000};
    size_t first = 0;
};

// `root` is the exchange root (ending in a separator). With `quiet`, an
// outbox it holds as empty and unchanged is only looked at, at `clock`.
// The files' ages are the listing's own times where the system gives them.
// An outbox that cannot be opened or listed is named once in the journal
// and skipped; the others are looked at all the same. With `turn`, the
// companies from turn->first on, until its budget is used up.
std::vector<PendingItem> WaitingOutboxes(const std::string& root, const std::vector<Company>& companies,
                                         std::chrono::system_clock::time_point now, QuietOutboxes* quiet = nullptr,
                                         QuietOutboxes::Clock::time_point clock = {}, OutboxTurn* turn = nullptr);

// What changed at an update.
struct PendingChanges {
    std::vector<PendingItem> appeared;   // new items, and items that became alarms
    std::vector<PendingItem> cleared;
    bool listChanged = false;   // the list shown differs (items, gravities or ages)
    int newAlarms = 0;          // of `appeared`, how many are alarms
};

// The list kept across cycles.
class PendingWatch {
public:
    explicit PendingWatch(PendingIntervals intervals = {}) : intervals_(intervals) {}

    // After a cycle: looks again at whatever side is due (see
    // PendingIntervals; `answered` when the cycle applied an authorisation,
    // a closing or a cancellation), journals what appeared and cleared, and
    // says what changed. A look that fails is journaled once and keeps that
    // kind's items as they were; it never stops the cycle.
    // `clock` is the engine's clock (UserInterface::Now), which the
    // intervals are measured in.
    // `pump` dispatches the window's messages between two outboxes, and the
    // outboxes' look stops after 2 s of `engineClock` (OutboxTurn). `own` are
    // the items only this workstation knows (the MDF-e it could not print),
    // listed as they are.
    PendingChanges Update(db::Connection& connection, const std::string& root, const std::vector<Company>& companies,
                          bool answered, std::chrono::steady_clock::time_point clock,
                          const std::function<void()>& pump = {},
                          const std::function<std::chrono::steady_clock::time_point()>& engineClock = {},
                          const std::vector<PendingItem>& own = {});

    // Worst first: alarms, then notices; an open MDF-e, then a stopped
    // transmitter, then a lot; the oldest first.
    const std::vector<PendingItem>& Items() const { return items_; }
    int Alarms() const;

private:
    PendingIntervals intervals_;
    std::vector<PendingItem> items_;
    std::optional<std::chrono::steady_clock::time_point> recordsLooked_, outboxesLooked_, lastUpdate_;
    QuietOutboxes quietOutboxes_;
    PendingFiles files_;
    bool filesDueRecords_ = true;
    size_t outboxesFrom_ = 0;   // the company a look that ran out of time goes on with
};

}   // namespace velmora
