/*
 * Keeps this workstation's unprinted MDF-e in memory and mirrors them to a tab-separated file, one
 * line each: id, CNPJ, number, authorisation seconds since the epoch, reason. Add, Printed and
 * Expire each change the list, then rewrite the whole file through Save. Due only rate-limits
 * retries on a steady clock and touches no file.
 */
#include "processors/PrintQueue.h"

#include <algorithm>
#include <sstream>

#include "platform/FileSystem.h"
#include "platform/Journal.h"
#include "platform/NewFile.h"
#include "platform/Text.h"

namespace velmora {

namespace {

constexpr const char* kFileName = "nao-impressos.txt";
// A few lines a day at most; a file larger than this was not written by us.
constexpr uint64_t kMaxFileBytes = 256 * 1024;
// Caps both the lines Load takes and what Add appends; at the cap, an Add for a known id still
// replaces its entry, but a new id is dropped.
constexpr size_t kMaxItems = 1000;

// The reason is written on one line: what the tool's failure said may not
// break the file's form.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return text;
}

std::optional<UnprintedMdfe> ParseLine(const std::string& line) {
    std::vector<std::string> fields;
    std::istringstream in(line);
    for (std::string field; std::getline(in, field, '\t');) fields.push_back(field);
    // A line is passed over unless it has exactly five fields. An id or time that does not parse
    // also passes it over, since std::stol and std::stoll throw and the catch turns that into
    // nullopt.
    if (fields.size() != 5) return std::nullopt;
    try {
        UnprintedMdfe mdfe;
        mdfe.id = static_cast<int32_t>(std::stol(fields[0]));
        mdfe.cnpj = fields[1];
        mdfe.number = fields[2];
        mdfe.authorised = std::chrono::system_clock::time_point(std::chrono::seconds(std::stoll(fields[3])));
        mdfe.why = fields[4];
        if (mdfe.id <= 0 || mdfe.cnpj.empty()) return std::nullopt;
        return mdfe;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}   // namespace

std::string UnprintedMdfe::Text() const {
    return "MDF-e " + number + " autorizado e não impresso nesta estação: " + why;
}

void PrintQueue::Load(const std::string& folder) {
    file_ = folder.empty() ? "" : folder + kFileName;
    items_.clear();
    if (file_.empty()) return;
    std::string text;
    // The ".novo" copy is read only when the main file is missing or unreadable. A Save that
    // stopped after removing the main file leaves the whole list there.
    for (const std::string& path : {file_, file_ + ".novo"}) {
        if (!platform::PlainFileExists(path)) continue;
        try {
            text = platform::ReadPlainFile(path, kMaxFileBytes);
            break;
        } catch (const Error& e) {
            platform::journal::Write("não foi possível ler " + path + ": " + e.Message());
        }
    }
    std::istringstream in(text);
    for (std::string line; std::getline(in, line) && items_.size() < kMaxItems;)
        if (auto mdfe = ParseLine(line)) items_.push_back(std::move(*mdfe));
}

void PrintQueue::Add(UnprintedMdfe mdfe) {
    mdfe.why = OneLine(std::move(mdfe.why));
    auto same = std::find_if(items_.begin(), items_.end(), [&](const UnprintedMdfe& m) { return m.id == mdfe.id; });
    if (same != items_.end()) {
        // The first authorisation time is kept, so repeated failures never stretch an entry's
        // expiry.
        mdfe.authorised = same->authorised;
        *same = std::move(mdfe);
    } else if (items_.size() < kMaxItems) {
        items_.push_back(std::move(mdfe));
    }
    Save();
}

void PrintQueue::Printed(int32_t id) {
    const auto before = items_.size();
    std::erase_if(items_, [&](const UnprintedMdfe& m) { return m.id == id; });
    if (items_.size() != before) Save();
}

std::vector<UnprintedMdfe> PrintQueue::Expire(std::chrono::system_clock::time_point now) {
    std::vector<UnprintedMdfe> expired;
    std::erase_if(items_, [&](const UnprintedMdfe& m) {
        if (now - m.authorised < kPrintRetryWindow) return false;
        expired.push_back(m);
        return true;
    });
    if (!expired.empty()) Save();
    return expired;
}

bool PrintQueue::Due(Clock::time_point now) {
    // The first call of a run returns true, since tried_ starts empty. After that, true comes only
    // once 30 s have passed since the last true, and each true resets the mark.
    if (tried_ && now - *tried_ < kPrintRetryInterval) return false;
    tried_ = now;
    return true;
}

void PrintQueue::Save() const {
    if (file_.empty()) return;
    std::string text;
    for (const UnprintedMdfe& m : items_)
        text +=
            std::to_string(m.id) + "\t" + OneLine(m.cnpj) + "\t" + OneLine(m.number) + "\t" +
            std::to_string(std::chrono::duration_cast<std::chrono::seconds>(m.authorised.time_since_epoch()).count()) +
            "\t" + m.why + "\n";
    // Written whole beside the old one, then put in its place: a run that
    // ends half-way leaves one of the two whole, and Load reads either.
    const std::string fresh = file_ + ".novo";
    try {
        // A leftover ".novo" is removed first. The old file is removed only once the new one is
        // whole, so a stop between removal and rename leaves ".novo" for Load.
        platform::RemoveFile(fresh);
        {
            platform::NewFile out(fresh);
            out.Write(text.data(), text.size());
            out.Close();
            out.Keep();
        }
        platform::RemoveFile(file_);
        if (!platform::RenameFile(fresh, file_)) throw Error("não foi possível renomear " + fresh);
    } catch (const Error& e) {
        platform::journal::WriteOnce("não foi possível gravar " + file_ + ": " + e.Message());
    }
}

}   // namespace velmora
