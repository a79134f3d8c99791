/*
 * Finds what is pending for one company and turns it into items for the window. It covers files
 * left too long in the "EmProcessamento" and "Retorno" folders, recent rejections read from the
 * "Erro" folder, blocking rejections checked against the database, and the authority's latest "not
 * closed" answer compared with the MDF-e the database holds open. PendingFiles keeps three caches:
 * folder listings by folder, parsed answer and rejection files by folder, name, write time and
 * size, and the database-derived items by CNPJ. A call in which nothing was relisted or newly
 * read, and no database look was asked for, builds its items without querying. Each cache is
 * emptied all at once when it reaches its bound.
 */
#include "monitor/PendingFiles.h"

#include <algorithm>
#include <cctype>
#include <set>

#include <pugixml.hpp>

#include "db/Sql.h"
#include "monitor/PendingWatch.h"
#include "platform/Journal.h"
#include "platform/Text.h"
#include "processors/Numeros.h"

namespace velmora {

namespace {

using std::chrono::duration_cast;
using std::chrono::seconds;

// True only when `text` has exactly `count` characters and all are ASCII digits, so an empty text
// never passes for a count of 44.
bool Digits(std::string_view text, size_t count) {
    return text.size() == count && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The first run of exactly 44 digits in `text`: an access key.
std::string KeyIn(std::string_view text) {
    // The loop runs one step past the end so that a run reaching the last character is still
    // judged. A run of 45 or more digits is never taken: "MDFe" + 44 digits + "-eve.xml" gives the
    // 44 digits, while 45 digits in a row give "".
    size_t run = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++run;
            continue;
        }
        if (run == 44) return std::string(text.substr(i - 44, 44));
        run = 0;
    }
    return {};
}

// The digits after `marker` ("[chMDFe:", "[nProt:"), blanks skipped.
std::string DigitsAfter(std::string_view text, std::string_view marker) {
    // Only the first occurrence of the marker is read. At most 64 digits are taken. The result is
    // "" when the marker is absent or no digit follows the spaces.
    const size_t at = text.find(marker);
    if (at == std::string_view::npos) return {};
    size_t i = at + marker.size();
    while (i < text.size() && text[i] == ' ') ++i;
    size_t end = i;
    while (end < text.size() && end - i < 64 && text[end] >= '0' && text[end] <= '9') ++end;
    return std::string(text.substr(i, end - i));
}

// The statuses by which the authority accepts what it was asked.
bool Accepted(const std::string& cStat) {
    // Built once on first use; any code outside this set counts as a refusal.
    static const std::set<std::string> accepted = {"100", "101", "103", "104", "105", "111",
                                                   "112", "132", "135", "136", "150"};
    return accepted.count(cStat) > 0;
}

// A quoted key is kept only at exactly 44 digits, so "[chMDFe: 123]" leaves blockingKey empty. The
// protocol is read only when a key survived.
void Blocks(Rejection& r) {
    r.blockingKey = DigitsAfter(r.xMotivo, "[chMDFe:");
    if (!Digits(r.blockingKey, 44)) r.blockingKey.clear();
    r.blockingProtocol = r.blockingKey.empty() ? "" : DigitsAfter(r.xMotivo, "[nProt:");
}

// The quoted reason is cut to 100 characters.
std::string Quoted(const std::string& text) { return "\"" + platform::Excerpt(text, 100) + "\""; }

// What the office does for the common rejections.
std::string Advice(const Rejection& r) {
    // The first rule that matches gives the advice; the three fixed codes are tried before the
    // blocking test.
    if (r.cStat == "204") return "consulte a situação do MDF-e: ele pode estar autorizado";
    if (r.cStat == "220") return "passadas 24 horas o MDF-e não pode mais ser cancelado: encerre-o";
    if (r.cStat == "215") return "o ERP gerou um documento inválido";
    if (r.Blocking()) return "encerre o MDF-e indicado";
    return "veja o motivo e corrija no ERP";
}

// Names the MDF-e by the number NumeroDaChave gives for the key, or by the file's name when that
// number is empty.
std::string MdfeOrFile(const Rejection& r) {
    const std::string number = NumeroDaChave(r.key);
    return number.empty() ? "arquivo " + platform::Excerpt(r.file) : "MDF-e " + number;
}

// One database row for a key, as read by RecordsOf.
struct RecordOfKey {
    std::string number;
    bool closed = false;        // a closing, a cancellation, or a status answer that said so
    bool closedSince = false;   // a closing recorded after the moment asked about
};

// The company's records of these keys (44 digits each), by key.
std::map<std::string, RecordOfKey> RecordsOf(db::Connection& connection, const Company& company,
                                             const std::vector<std::string>& keys,
                                             std::chrono::system_clock::time_point since) {
    // Keys go to the database in groups of 500, so 1200 keys make three queries (500, 500, 200)
    // and no keys make none. Keys are stored with a "MDFe" prefix, so each is sent with it and
    // mapped back without it.
    std::map<std::string, RecordOfKey> records;
    constexpr size_t kGroup = 500;
    for (size_t start = 0; start < keys.size(); start += kGroup) {
        std::string list;
        for (size_t i = start; i < std::min(keys.size(), start + kGroup); ++i)
            list += (list.empty() ? "" : ", ") + db::Literal("MDFe" + keys[i]);
        db::Query query(connection, "qryPendencias");
        // "encerrado" is 0 exactly when the kStillOpen condition holds. "encerrado_depois"
        // compares the closing's processing time with `since` on local time.
        query.SetSQL(" select md.cd_chave_acesso_mdfe, mm.NO_DOC_MDF, case when" + std::string(kStillOpen) +
                     " then 0 else 1 end as encerrado, case when md.DH_PROCESSA_ENC_MDFE > " + SqlLocalTime(since) +
                     " then 1 else 0 end as encerrado_depois from mov_mdf mm inner join mov_mdfe md on (mm.id_mdf ="
                     " md.id_mdf) where mm.id_empresa in (" +
                     IdList(company) + ") and md.cd_chave_acesso_mdfe in (" + list + ")");
        query.Open();
        for (; !query.Eof(); query.Next()) {
            const std::string key = query.FieldByName("cd_chave_acesso_mdfe").AsString();
            // The four-character prefix is dropped so the map's keys match the 44-digit keys of
            // the files; a repeated key keeps the last row read.
            RecordOfKey& record = records[key.size() > 4 ? key.substr(4) : key];
            record.number = query.FieldByName("NO_DOC_MDF").AsString();
            record.closed = query.FieldByName("encerrado").AsInteger() != 0;
            record.closedSince = query.FieldByName("encerrado_depois").AsInteger() != 0;
        }
    }
    return records;
}

// The company's authorised MDF-e the records hold open, authorised before
// `before`: key (44 digits) and number.
std::vector<std::pair<std::string, std::string>> OpenInRecords(db::Connection& connection, const Company& company,
                                                               std::chrono::system_clock::time_point before) {
    // Only status 100 with a protocol that are still open and were processed before `before`
    // qualify, oldest first; the same prefix is stripped from each key.
    db::Query query(connection, "qryPendencias");
    query.SetSQL(" select md.cd_chave_acesso_mdfe, mm.NO_DOC_MDF from mov_mdf mm inner join mov_mdfe md on"
                 " (mm.id_mdf = md.id_mdf) where mm.id_empresa in (" +
                 IdList(company) + ") and md.CD_ST_MDFE = 100 and md.NO_PROTOCOLO_MDFE is not null and" +
                 std::string(kStillOpen) + " and md.DH_PROCESSA_MDFE < " + SqlLocalTime(before) +
                 " order by md.DH_PROCESSA_MDFE");
    query.Open();
    std::vector<std::pair<std::string, std::string>> open;
    for (; !query.Eof(); query.Next()) {
        const std::string key = query.FieldByName("cd_chave_acesso_mdfe").AsString();
        open.emplace_back(key.size() > 4 ? key.substr(4) : key, query.FieldByName("NO_DOC_MDF").AsString());
    }
    return open;
}

// When the company's latest MDF-e was authorised, on the system's clock;
// nullopt when it has none.
std::optional<std::chrono::system_clock::time_point> LatestAuthorisation(db::Connection& connection,
                                                                         const Company& company) {
    // The newest processing time among the company's status-100 MDF-e.
    db::Query query(connection, "qryPendencias");
    query.SetSQL(" select max(md.DH_PROCESSA_MDFE) as ultima from mov_mdf mm inner join mov_mdfe md on"
                 " (mm.id_mdf = md.id_mdf) where mm.id_empresa in (" +
                 IdList(company) + ") and md.CD_ST_MDFE = 100");
    query.Open();
    return ReadSystemTime(query.FieldByName("ultima"));
}

PendingItem Item(PendingKind kind, Gravity gravity, const Company& company, std::string name, std::string subject,
                 seconds age, std::string rest) {
    PendingItem item;
    item.kind = kind;
    item.gravity = gravity;
    item.cnpj = company.cnpj;
    item.name = std::move(name);
    item.subject = std::move(subject);
    item.age = age;
    item.rest = std::move(rest);
    return item;
}

}   // namespace

// These five codes block on their own. A rejection that has a code but none of these does not
// block, even with a quoted key.
bool Rejection::Blocking() const {
    // An error file may quote the authority's text without its code: the
    // key it names is what blocks all the same.
    return cStat == "686" || cStat == "462" || cStat == "610" || cStat == "611" || cStat == "662" ||
           (cStat.empty() && !blockingKey.empty());
}

// XML content takes its status from the first node with a non-empty cStat. If that status is
// accepted, the whole file is no rejection, even if another node refuses. Text content counts only
// when it contains "Rejei". The key then falls back to the file's name, and Blocks reads the
// blocking key from the reason.
std::optional<Rejection> ReadRejection(const std::string& name, const std::string& content) {
    Rejection r;
    r.file = name;
    pugi::xml_document doc;
    if (doc.load_buffer(content.data(), content.size()) && doc.document_element()) {
        const pugi::xml_node root = doc.document_element();
        const pugi::xml_node infProt = root.child("protMDFe").child("infProt");
        // The MDF-e's own answer first: a processed lot says 104 at the top
        // and the refusal inside.
        for (const pugi::xml_node node : {infProt, root.child("infEvento"), root}) {
            const std::string cStat = node.child("cStat").text().get();
            if (cStat.empty()) continue;
            if (Accepted(cStat)) return std::nullopt;
            r.cStat = cStat;
            r.xMotivo = node.child("xMotivo").text().get();
            r.key = node.child("chMDFe").text().get();
            break;
        }
        if (r.cStat.empty()) return std::nullopt;
        // The node that gave the status may lack chMDFe; the MDF-e's own protocol is tried for it.
        if (r.key.empty()) r.key = infProt.child("chMDFe").text().get();
    } else {
        // An error file of the transmitter: only one quoting the authority's
        // rejection is one.
        const size_t said = content.find("Rejei");
        if (said == std::string::npos) return std::nullopt;
        const size_t end = content.find_first_of("\r\n", said);
        // The reason runs from "Rejei" to the end of its line, or to the end of the content.
        r.xMotivo = content.substr(said, end == std::string::npos ? std::string::npos : end - said);
        // Markers are tried in order, and only a three-digit code is taken: "cStat: 1234" is
        // skipped and the next marker tried. When none fits, cStat stays empty, and the file
        // blocks only through a quoted key.
        for (const char* marker : {"<cStat>", "cStat:", "cStat=", "cStat "}) {
            const std::string code = DigitsAfter(content, marker);
            if (code.size() == 3) {
                r.cStat = code;
                break;
            }
        }
    }
    // Applies to both paths: a key that is not 44 digits is replaced by the first 44-digit run in
    // the file's name, or "".
    if (!Digits(r.key, 44)) r.key = KeyIn(name);
    Blocks(r);
    return r;
}

// Fails only when the content is not XML. Each infMDFe child with a 44-digit chMDFe becomes an
// open MDF-e; children with other keys are dropped.
std::optional<NotClosedAnswer> ReadNotClosed(const std::string& name, const std::string& content) {
    pugi::xml_document doc;
    if (!doc.load_buffer(content.data(), content.size()) || !doc.document_element()) return std::nullopt;
    NotClosedAnswer answer;
    answer.file = name;
    const pugi::xml_node root = doc.document_element();
    answer.cStat = root.child("cStat").text().get();
    for (pugi::xml_node inf = root.child("infMDFe"); inf; inf = inf.next_sibling("infMDFe")) {
        const std::string key = inf.child("chMDFe").text().get();
        if (Digits(key, 44)) answer.open.push_back({key, inf.child("nProt").text().get()});
    }
    return answer;
}

// The first matching mask decides, so an event file is never reported as unreadable.
std::string WhyLeft(const std::string& name) {
    using platform::MatchesMask;
    if (MatchesMask(name, "MDFe*-eve.xml*")) return "evento que o monitor não registra, ou de outro documento";
    for (const char* mask : {"MDFe*-num-lot.xml*", "*-rec.xml*", "*-pro-rec.xml*", "*-sit.xml*", "*.err*"})
        if (MatchesMask(name, mask)) return "não é arquivo de MDF-e, ou não pôde ser lido";
    return "o monitor não lê arquivos deste nome";
}

// Returns the folder's listing, or nullptr when the folder is gone, is a link or cannot be listed.
// `relisted` becomes true when a known folder vanished or a new listing differs from the kept one.
// A folder listed for the first time also counts as differing.
const PendingFiles::Listing* PendingFiles::List(const std::string& root, const std::string& folder, const char* mask,
                                                size_t limit, QuietOutboxes& quiet,
                                                std::chrono::steady_clock::time_point clock, bool& relisted) {
    const std::optional<platform::FolderStamp> stamp = platform::FolderStampOf(folder);
    if (!stamp) {
        relisted |= listings_.erase(folder) > 0;
        return nullptr;
    }
    const auto known = listings_.find(folder);
    // QuietOutboxes decides from the stamp and clock that nothing changed; the kept listing is
    // returned and `relisted` is left as it was.
    if (known != listings_.end() && quiet.Skip(folder, *stamp, clock)) return &known->second;
    Listing listing;
    try {
        platform::HeldFolder held(root, folder);
        listing.names = held.ListStamped(mask, limit, listing.more);
    } catch (const platform::FolderIsLink&) {
        // A folder that is a link is passed over without a journal line; any kept listing for it
        // stays.
        return nullptr;
    } catch (const Error& e) {
        platform::journal::WriteOnce("pendências: não foi possível listar " + folder + ": " + e.TypeName() + ": " +
                                     platform::Excerpt(e.Message(), platform::kMessageExcerptCharacters));
        return nullptr;
    }
    // The listing is kept: while the stamp stays, the names are those, and
    // the items follow from them and the clock alone.
    quiet.Listed(folder, *stamp, true, clock);
    // Full cache and a new folder: every kept listing is dropped, so the next call of each folder
    // lists it again.
    if (listings_.size() >= kMaxFolders && !listings_.count(folder)) listings_.clear();
    // Same count, and the same names with the same stamps in the same order.
    auto sameNames = [](const Listing& a, const Listing& b) {
        return a.names.size() == b.names.size() &&
               std::equal(a.names.begin(), a.names.end(), b.names.begin(),
                          [](const auto& x, const auto& y) { return x.name == y.name && x.stamp == y.stamp; });
    };
    if (known == listings_.end() || !sameNames(known->second, listing)) relisted = true;
    return &(listings_[folder] = std::move(listing));
}

// `found.changed` doubles as the relisted flag of every List call, and is also set by every newly
// read rejection. Items that need the database are rebuilt when `lookRecords`, `found.changed` or
// a newly read answer asks for it; otherwise the items kept for the CNPJ are reused.
PendingFiles::Found PendingFiles::Look(db::Connection& connection, const std::string& root, const Company& company,
                                       std::chrono::system_clock::time_point now, QuietOutboxes& quiet,
                                       std::chrono::steady_clock::time_point clock, bool lookRecords) {
    Found found;
    auto ageOf = [&](std::chrono::system_clock::time_point t) { return duration_cast<seconds>(now - t); };

    // Stranded: sent and never answered, and what the monitor leaves behind.
    std::optional<NotClosedAnswer> answer;
    bool answerChanged = false;
    // Only "Retorno" can hold the authority's not-closed answers.
    for (FolderKind kind : {FolderKind::EmProcessamento, FolderKind::Retorno}) {
        const std::string folder = MontaCaminho(kind, root, company.cnpj);
        const Listing* listing = List(root, folder, "*", kOutboxFilesLooked, quiet, clock, found.changed);
        if (!listing) continue;
        const auto limit = kind == FolderKind::Retorno ? seconds(kLeftInReturn) : seconds(kSentWithoutAnswer);
        const auto isAnswer = [&](const std::string& name) {
            return kind == FolderKind::Retorno && platform::MatchesMask(name, kNotClosedMask);
        };
        for (const auto& [name, stamp] : listing->names) {
            // Skips files that are not answers, and answers no newer than the usable one already
            // chosen. Whatever the listing order, the newest usable answer is the one kept.
            if (!isAnswer(name) || (answer && answer->written >= stamp.written)) continue;
            // The write time and size are part of the id, so a rewritten file is parsed anew.
            const std::string id = folder + "|" + name + "|" +
                                   std::to_string(stamp.written.time_since_epoch().count()) + "|" +
                                   std::to_string(stamp.size);
            auto read = answers_.find(id);
            if (read == answers_.end()) {
                std::optional<NotClosedAnswer> parsed;
                try {
                    platform::HeldFolder held(root, folder);
                    const auto head = held.ReadHead(name, kRejectionBytes);
                    // A file larger than kRejectionBytes comes back cut and is not parsed.
                    if (!head.cut) parsed = ReadNotClosed(name, head.bytes);
                } catch (const Error&) {
                    // Not readable now: looked at again when the folder changes.
                }
                if (parsed) parsed->written = stamp.written;
                if (answers_.size() >= kMaxFolders) answers_.clear();
                // A failed or cut read is stored too, as nullopt, so it is not read again while
                // its name, time and size stay.
                read = answers_.emplace(id, parsed).first;
                // A newly read answer forces the database items to be rebuilt even when no listing
                // changed.
                answerChanged = true;
            }
            if (read->second && read->second->Usable()) answer = read->second;
        }
        const OldFiles left = OlderThan(listing->names, now, limit, isAnswer);
        if (left.count == 0) continue;
        const bool more = listing->more;
        const std::string where = kind == FolderKind::Retorno ? "Retorno\\" : "Enviado\\EmProcessamento\\";
        // "ou mais" marks a listing cut at kOutboxFilesLooked: 3 old files in a cut listing read
        // "3 ou mais documentos enviados". The singular is used only for exactly one file in an
        // uncut listing.
        const std::string many = std::to_string(left.count) + (more ? " ou mais" : "");
        if (kind == FolderKind::EmProcessamento)
            found.items.push_back(
                Item(PendingKind::Stranded, Gravity::Notice, company, where,
                     many + (left.count == 1 && !more ? " documento enviado" : " documentos enviados") +
                         " e sem resposta em " + where,
                     left.oldestAge,
                     " (o mais antigo: " + platform::Excerpt(left.oldest) + "): consulte a situação do MDF-e no ERP"));
        else
            found.items.push_back(
                Item(PendingKind::Stranded, Gravity::Notice, company, where,
                     many + (left.count == 1 && !more ? " arquivo deixado" : " arquivos deixados") +
                         " pelo monitor em " + where,
                     left.oldestAge,
                     " (o mais antigo: " + platform::Excerpt(left.oldest) + ", " + WhyLeft(left.oldest) + ")"));
    }

    // The rejections of the week in "\Erro\", newest first.
    std::vector<Rejection> rejections;
    const std::string errors = MontaCaminho(FolderKind::Erro, root, company.cnpj);
    if (const Listing* listing = List(root, errors, "*", kErrorFolderListed, quiet, clock, found.changed)) {
        std::vector<const platform::HeldFolder::StampedName*> recent;
        for (const auto& entry : listing->names)
            if (ageOf(entry.stamp.written) < kBlockingListed) recent.push_back(&entry);
        std::sort(recent.begin(), recent.end(),
                  [](const auto* a, const auto* b) { return a->stamp.written > b->stamp.written; });
        if (recent.size() > kRejectionsRead) recent.resize(kRejectionsRead);
        // The folder is opened only once, and only when some file is not yet in the cache.
        std::optional<platform::HeldFolder> held;
        for (const auto* entry : recent) {
            const std::string id = errors + "|" + entry->name + "|" +
                                   std::to_string(entry->stamp.written.time_since_epoch().count()) + "|" +
                                   std::to_string(entry->stamp.size);
            auto read = rejections_.find(id);
            if (read == rejections_.end()) {
                std::optional<Rejection> parsed;
                try {
                    if (!held) held.emplace(root, errors);
                    const auto head = held->ReadHead(entry->name, kRejectionBytes);
                    if (!head.cut) parsed = ReadRejection(entry->name, head.bytes);
                } catch (const Error&) {
                    // Gone or not readable: the folder's next change looks again.
                }
                if (parsed) parsed->written = entry->stamp.written;
                // This cache is allowed four times the folder bound before it is emptied.
                if (rejections_.size() >= kMaxFolders * 4) rejections_.clear();
                read = rejections_.emplace(id, parsed).first;
                found.changed = true;
            }
            if (read->second) rejections.push_back(*read->second);
        }
    }
    for (const Rejection& r : rejections) {
        // The "recusado" item has its own age limit; blocking rejections below are judged on every
        // rejection read.
        if (ageOf(r.written) >= kRejectionListed) continue;
        found.items.push_back(Item(
            PendingKind::Rejected, Gravity::Notice, company, "Erro\\" + r.file, MdfeOrFile(r) + " recusado pela SEFAZ",
            ageOf(r.written), " (" + (r.cStat.empty() ? "" : r.cStat + ": ") + Quoted(r.xMotivo) + "): " + Advice(r)));
    }

    // What needs the records: looked at with them, or when a folder changed.
    if (!lookRecords && !found.changed && !answerChanged) {
        // A company seen for the first time gets an empty entry and no items. Example: an item 120
        // s old when found, kept 30 s ago, is shown 150 s old.
        const RecordItems& kept = recordItems_[company.cnpj];
        for (PendingItem item : kept.items) {
            item.age += ageOf(kept.found);   // kept as found, older by the time since
            found.items.push_back(std::move(item));
        }
        return found;
    }
    std::vector<PendingItem> withRecords;
    std::vector<const Rejection*> blocking;
    for (const Rejection& r : rejections)
        if (r.Blocking()) blocking.push_back(&r);
    if (!blocking.empty()) {
        std::vector<std::string> keys;
        for (const Rejection* r : blocking)
            if (!r->blockingKey.empty()) keys.push_back(r->blockingKey);
        // Rejections are newest first, so the last blocking one is the oldest; a closing recorded
        // after it counts as "closed since".
        const auto oldest = blocking.back()->written;
        const auto records = RecordsOf(connection, company, keys, oldest);
        std::optional<std::vector<std::pair<std::string, std::string>>> open;
        std::set<std::string> named;
        // A later authorisation says the block is gone.
        const auto latest = LatestAuthorisation(connection, company);
        for (const Rejection* r : blocking) {
            // An authorisation recorded after this rejection means the block has passed.
            if (latest && *latest > r->written) continue;
            const std::string rejected = NumeroDaChave(r->key);
            const std::string subject = "a SEFAZ recusou " + (rejected.empty() ? "um MDF-e" : "o MDF-e " + rejected);
            // Every key-less block makes one item. The open MDF-e are read once and at most ten
            // numbers are listed: 12 open give the first ten followed by "...".
            if (r->blockingKey.empty()) {
                if (!named.insert("").second) continue;
                if (!open) open = OpenInRecords(connection, company, now);
                std::string numbers;
                for (size_t i = 0; i < open->size() && i < 10; ++i)
                    numbers += (numbers.empty() ? "" : ", ") + (*open)[i].second;
                if (open->size() > 10) numbers += "...";
                withRecords.push_back(Item(
                    PendingKind::Blocking, Gravity::Alarm, company, "bloqueio sem chave", subject, ageOf(r->written),
                    " (" + r->cStat +
                        ") sem dizer qual MDF-e não foi encerrado (a SEFAZ deixa de dizer após cinco "
                        "recusas em uma hora): " +
                        (numbers.empty() ? "o banco não tem MDF-e em aberto; consulte a situação dos últimos MDF-e"
                                         : "encerre os MDF-e em aberto no banco: " + numbers)));
                continue;
            }
            // A key already named, by a newer rejection, gives no second item.
            if (!named.insert(r->blockingKey).second) continue;
            const auto record = records.find(r->blockingKey);
            // A closing processed after the oldest blocking rejection is taken as having lifted
            // this block.
            if (record != records.end() && record->second.closedSince) continue;
            const std::string protocol = r->blockingProtocol.empty() ? "" : ", protocolo " + r->blockingProtocol;
            std::string blocker;
            // When the database lacks the key, the protocol is shown without its leading ", ".
            if (record != records.end())
                blocker = "o MDF-e " + record->second.number + " (chave " + r->blockingKey + protocol + ")";
            else
                blocker = "o MDF-e de chave " + r->blockingKey + " (" +
                          (protocol.empty() ? "" : protocol.substr(2) + ", ") + "que o banco não tem)";
            withRecords.push_back(Item(PendingKind::Blocking, Gravity::Alarm, company, "bloqueio " + r->blockingKey,
                                       subject, ageOf(r->written),
                                       " porque " + blocker + " não foi encerrado: encerre-o" +
                                           (record != records.end() && record->second.closed
                                                ? " (o banco o tem como encerrado: o encerramento não chegou à SEFAZ)"
                                                : "")));
        }
    }
    if (answer) {
        std::vector<std::string> keys;
        for (const auto& open : answer->open) keys.push_back(open.key);
        // Database rows are matched to the answer's keys, with "closed since" measured from when
        // the answer file was written.
        const auto records = RecordsOf(connection, company, keys, answer->written);
        const seconds age = ageOf(answer->written);
        std::set<std::string> listed;
        for (const auto& open : answer->open) {
            listed.insert(open.key);
            const auto record = records.find(open.key);
            // The database also holds this MDF-e open, so both sides agree and no item is made.
            if (record != records.end() && !record->second.closed) continue;
            const std::string protocol = open.protocol.empty() ? "" : ", protocolo " + open.protocol;
            const std::string what = record != records.end()
                                         ? "o MDF-e " + record->second.number + " (chave " + open.key + protocol + ")"
                                         : "o MDF-e de chave " + open.key + protocol;
            withRecords.push_back(Item(
                PendingKind::AuthorityList, Gravity::Alarm, company, "naoenc " + open.key,
                "a SEFAZ tem " + what + " como não encerrado", age,
                std::string(" (") + platform::Excerpt(answer->file) + ")" +
                    (record != records.end() ? ", e o banco o tem como encerrado: o encerramento não chegou à SEFAZ; "
                                               "encerre-o"
                                             : ", e o banco não o tem: encerre-o")));
        }
        // MDF-e open in the database and authorised before the answer, but absent from its list,
        // are reported only as a notice.
        for (const auto& [key, number] : OpenInRecords(connection, company, answer->written)) {
            if (listed.count(key)) continue;
            withRecords.push_back(Item(PendingKind::AuthorityList, Gravity::Notice, company, "naoenc " + key,
                                       "MDF-e " + number + " em aberto no banco", age,
                                       " (" + platform::Excerpt(answer->file) +
                                           "), mas a SEFAZ não o tem como aberto: consulte a situação"));
        }
    }
    // These are the items the next call reuses, with `now` as the time they were found, so their
    // age keeps growing; the whole cache is emptied first when it is full.
    if (recordItems_.size() >= kMaxFolders) recordItems_.clear();
    recordItems_[company.cnpj] = {now, withRecords};
    for (PendingItem& item : withRecords) found.items.push_back(std::move(item));
    return found;
}

}   // namespace velmora
