#pragma once
// What the company folders say that nothing else tells the office: the
// authority's rejections filed in "\Erro\" (why, and which open MDF-e blocks
// new ones), documents sent and never answered in
// "\Enviado\EmProcessamento\", files the monitor leaves in "\Retorno\", and
// the authority's own list of the emitter's open MDF-e. Read only: the
// folders are listed and a few small files read, nothing is written or
// moved.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/Database.h"
#include "platform/FileSystem.h"
#include "processors/Pastas.h"

namespace velmora {

struct PendingItem;
class QuietOutboxes;

// A rejection is listed for a day; one that names the MDF-e that blocks
// new ones stays an alarm for a week at most (by then the office has acted
// or the authority says it again).
inline constexpr std::chrono::hours kRejectionListed{24};
inline constexpr std::chrono::hours kBlockingListed{7 * 24};
// A document in "\Enviado\EmProcessamento\" the transmitter has had no
// answer for, and a file the monitor leaves in "\Retorno\".
inline constexpr std::chrono::minutes kSentWithoutAnswer{15};
inline constexpr std::chrono::minutes kLeftInReturn{10};
// How many of the week's rejection files of a company are read, newest
// first, and how much of each: a rejection is a few kilobytes.
inline constexpr size_t kRejectionsRead = 200;
inline constexpr size_t kRejectionBytes = 64 * 1024;
// "\Erro\" keeps everything ever rejected: the names its listing holds at
// most.
inline constexpr size_t kErrorFolderListed = 20000;

// The transmitter's answer to the query for the emitter's open MDF-e.
inline constexpr const char* kNotClosedMask = "*-ret-cons-mdfe-naoenc.xml";

// One rejection as a file of "\Erro\" carries it.
struct Rejection {
    std::string file;
    std::chrono::system_clock::time_point written;
    std::string cStat;         // "" when an error file quotes the text alone
    std::string xMotivo;       // as the authority wrote it
    std::string key;           // the rejected MDF-e's 44 digits, "" when the file does not say
    std::string blockingKey;   // "[chMDFe: ...]" of a rejection for an MDF-e not closed
    std::string blockingProtocol;
    // 686, 462, 610, 611, 662 (or a key named without the code): an MDF-e
    // not closed stops this one.
    bool Blocking() const;
};

// What the file `name` of "\Erro\" says of the authority's answer: a result
// whose MDF-e (in infProt, in the event's answer, or at the top) was refused,
// or an error file quoting the authority's rejection. nullopt for anything
// else (an authorised result filed there for another reason, the
// transmitter's own errors, what cannot be read).
std::optional<Rejection> ReadRejection(const std::string& name, const std::string& content);

// The authority's list of the emitter's open MDF-e (retConsMDFeNaoEnc).
struct NotClosedAnswer {
    std::string file;
    std::chrono::system_clock::time_point written;
    std::string cStat;   // 111: some open, 112: none
    struct Open {
        std::string key, protocol;
    };
    std::vector<Open> open;
    bool Usable() const { return cStat == "111" || cStat == "112"; }
};
std::optional<NotClosedAnswer> ReadNotClosed(const std::string& name, const std::string& content);

// Why the monitor leaves a file in "\Retorno\": the reason a stranded item
// gives for its oldest file.
std::string WhyLeft(const std::string& name);

// The company folders' looks, kept between them: a folder whose stamp has
// not changed (QuietOutboxes' rule) is not listed again, its last listing
// stands, and a file already read is not read again.
class PendingFiles {
public:
    // Lists what is due, reads the new rejections and answers, and gives the
    // items of the files themselves (stranded files, rejections) and, when
    // the records are looked at or a folder changed, those that need the
    // records (what blocks, the authority's list). `changed` says whether
    // any listing or file read differed from the last look.
    struct Found {
        std::vector<PendingItem> items;
        bool changed = false;
    };
    Found Look(db::Connection& connection, const std::string& root, const Company& company,
               std::chrono::system_clock::time_point now, QuietOutboxes& quiet,
               std::chrono::steady_clock::time_point clock, bool lookRecords);

private:
    struct Listing {
        std::vector<platform::HeldFolder::StampedName> names;
        bool more = false;
    };
    // The folder's listing, from memory while its stamp says nothing
    // changed; nullptr when the folder is not there or cannot be listed.
    const Listing* List(const std::string& root, const std::string& folder, const char* mask, size_t limit,
                        QuietOutboxes& quiet, std::chrono::steady_clock::time_point clock, bool& relisted);
    static constexpr size_t kMaxFolders = 8192;   // past this the memory starts afresh
    std::map<std::string, Listing> listings_;
    // What was read of a file, by folder, name and stamp.
    std::map<std::string, std::optional<Rejection>> rejections_;
    std::map<std::string, std::optional<NotClosedAnswer>> answers_;
    // The items needing the records, as the last look with them found them.
    struct RecordItems {
        std::chrono::system_clock::time_point found;
        std::vector<PendingItem> items;
    };
    std::map<std::string, RecordItems> recordItems_;
};

}   // namespace velmora
