#include "platform/Journal.h"

#include <deque>
#include <unordered_set>

#include <spdlog/details/os.h>
#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "platform/Paths.h"
#include "platform/PrivateFolder.h"
#include "platform/backend/Journal.h"

namespace velmora::platform::journal {

namespace {

constexpr const char* kFileName = "monitor.log";
constexpr std::size_t kFileBytes = 1024 * 1024;
// Besides monitor.log, the rotated monitor.1.log to monitor.3.log: four
// files, a few megabytes at most on a workstation that runs for years.
constexpr std::size_t kRotatedFiles = 3;
// The text of one line, at most: a value of megabytes read from a file must
// not fill the journal on its own.
constexpr std::size_t kLineBytes = 4096;
constexpr std::string_view kCutMarker = "… (cortado)";

// The lines WriteOnce has written are remembered by a 64-bit hash of their
// text: a line may quote what a file carried, and the set must not keep
// such texts whole.
using LineHash = std::uint64_t;

LineHash HashOf(std::string_view line) {
    LineHash h = 0xcbf29ce484222325ull;   // FNV-1a
    for (char c : line) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ull;
    }
    return h;
}

struct State {
    std::shared_ptr<spdlog::logger> logger;
    std::string folder;
    std::unordered_set<LineHash> writtenOnce;   // lines WriteOnce wrote since the journal opened
    std::deque<LineHash> onceOrder;             // the same, oldest first
};

// How many lines WriteOnce remembers: past it the oldest is forgotten (and
// may be told of again), one at a time, never all at once, so that a share
// with very many files left behind does not have every one of them told
// again at the next pass.
constexpr std::size_t kOnceLines = 10000;

State& Current() {
    static State state;
    return state;
}

// The length of the well-formed UTF-8 character at the start of `text`
// (1 to 4), or 0 when its first byte does not start one: a stray or missing
// continuation byte, an overlong form, a surrogate, or beyond U+10FFFF.
std::size_t Utf8SequenceLength(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    if (first < 0x80) return 1;
    std::size_t length;
    unsigned char low = 0x80, high = 0xbf;   // the range of the second byte
    if (first >= 0xc2 && first <= 0xdf) {
        length = 2;
    } else if (first >= 0xe0 && first <= 0xef) {
        length = 3;
        if (first == 0xe0) low = 0xa0;    // overlong
        if (first == 0xed) high = 0x9f;   // surrogates
    } else if (first >= 0xf0 && first <= 0xf4) {
        length = 4;
        if (first == 0xf0) low = 0x90;    // overlong
        if (first == 0xf4) high = 0x8f;   // beyond U+10FFFF
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i)
        if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
    return length;
}

// What goes into a line is escaped so that the journal shows it and never
// acts on it: a value read from a file (a rejection reason, a file name) may
// carry terminal escape sequences or a line end that would fake an entry of
// its own. Line ends at the very end carry nothing and are dropped.
std::string Escaped(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    std::string line;
    line.reserve(std::min(text.size(), kLineBytes) + 16);
    std::string unit;
    size_t roomForMarker = std::string::npos;   // where a cut line ends before its marker
    auto escape = [&unit](unsigned char byte) {
        static const char digits[] = "0123456789abcdef";
        unit += "\\x";
        unit += digits[byte >> 4];
        unit += digits[byte & 15];
    };
    for (size_t i = 0; i < text.size();) {
        unit.clear();
        const size_t length = Utf8SequenceLength(text.substr(i));
        const auto first = static_cast<unsigned char>(text[i]);
        if (length == 0) {
            // Not UTF-8: the byte is shown by its value and the next one
            // starts afresh.
            escape(first);
            i += 1;
        } else if (length == 1) {
            if (first < 0x20 || first == 0x7f) escape(first);
            else unit += static_cast<char>(first);
            i += 1;
        } else {
            const std::string_view sequence = text.substr(i, length);
            const auto second = static_cast<unsigned char>(sequence[1]);
            const auto third = length > 2 ? static_cast<unsigned char>(sequence[2]) : 0;
            // C1 controls (U+0080..U+009F) act on terminals as their 7-bit
            // twins do; U+2028 and U+2029 end a line in some viewers; the
            // bidirectional embeddings, overrides and isolates (U+202A..U+202E,
            // U+2066..U+2069) reorder what follows them, so that a file's name
            // could show a line that says something else than it does.
            const bool control = (first == 0xc2 && second < 0xa0) ||
                                 (first == 0xe2 && second == 0x80 && (third == 0xa8 || third == 0xa9)) ||
                                 (first == 0xe2 && second == 0x80 && third >= 0xaa && third <= 0xae) ||
                                 (first == 0xe2 && second == 0x81 && third >= 0xa6 && third <= 0xa9);
            if (control) {
                for (char byte : sequence) escape(static_cast<unsigned char>(byte));
            } else {
                unit.append(sequence);
            }
            i += length;
        }
        // Cut between two characters (or escapes), never inside one.
        if (roomForMarker == std::string::npos && line.size() + unit.size() + kCutMarker.size() > kLineBytes)
            roomForMarker = line.size();
        if (line.size() + unit.size() > kLineBytes) {
            line.resize(roomForMarker);
            line += kCutMarker;
            return line;
        }
        line += unit;
    }
    return line;
}

// Paths are joined as UTF-8 text: a folder with accents (C:\Users\João)
// must not pass through a narrow code page on its way to the system.
std::string Join(const std::string& folder, const std::string& name) {
    if (!folder.empty() && IsSeparator(folder.back())) return folder + name;
    return folder + "/" + name;
}

// The file's name as the logger opens it: UTF-8, or UTF-16 where the logger
// takes wide names (the Windows build).
spdlog::filename_t LoggerName(const std::string& utf8) {
#ifdef SPDLOG_WCHAR_FILENAMES
    spdlog::wmemory_buf_t wide;
    spdlog::details::os::utf8_to_wstrbuf(utf8, wide);
    return spdlog::filename_t(wide.data(), wide.size());
#else
    return utf8;
#endif
}

// The journal's files are the user's alone. The folder is made private again
// first, in case it went away and the logger is about to make it anew; then
// the back end makes sure of the file itself.
void PrepareFile(const spdlog::filename_t& name) {
    const std::string file = spdlog::details::os::filename_to_str(name);
    const std::string folder = FolderOf(file);
    if (!EnsurePrivateFolder(folder)) throw std::runtime_error("journal folder is not private: " + folder);
    backend::PrepareJournalFile(file);
}

// Rotated files left by an older run with wider permissions are tightened.
void TightenRotatedFiles(const std::string& folder) {
    for (std::size_t n = 1; n <= kRotatedFiles; ++n)
        backend::TightenJournalFile(Join(folder, "monitor." + std::to_string(n) + ".log"));
}

}   // namespace

void detail::OpenAt(const std::string& folder, std::size_t fileBytes) {
    Close();
    if (folder.empty()) return;
    try {
        if (!EnsurePrivateFolder(folder)) return;
        TightenRotatedFiles(folder);
        spdlog::file_event_handlers events;
        events.before_open = [](const spdlog::filename_t& file) { PrepareFile(file); };
        // The programs the monitor starts (the printing tool, the updater)
        // do not inherit the journal.
        events.after_open = [](const spdlog::filename_t&, std::FILE* stream) { backend::KeepFromChildren(stream); };
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(LoggerName(Join(folder, kFileName)),
                                                                           fileBytes, kRotatedFiles, false, events);
        // Not registered with spdlog: nothing else in the process can reach
        // or replace it by name.
        auto logger = std::make_shared<spdlog::logger>("journal", std::move(sink));
        logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %v", spdlog::pattern_time_type::local);
        // A line that cannot be written is lost, silently: the monitor's work
        // must never stop for its journal, and stderr is nobody's screen.
        logger->set_error_handler([](const std::string&) {});
        // Each line reaches the file at once: after a crash the last lines
        // are the ones that tell what happened.
        logger->flush_on(spdlog::level::trace);
        logger->set_level(spdlog::level::trace);
        Current().logger = std::move(logger);
        Current().folder = folder;
    } catch (...) {
        // The file could not be opened: the journal stays closed.
        Current() = State{};
    }
}

void OpenAt(const std::string& folder) { detail::OpenAt(folder, kFileBytes); }

void Open() { OpenAt(DefaultFolder()); }

std::string Folder() { return Current().folder; }

void Write(std::string_view line) {
    const auto& logger = Current().logger;
    if (!logger) return;
    try {
        std::string text = Escaped(line);
        logger->log(spdlog::level::info, spdlog::string_view_t(text.data(), text.size()));
    } catch (...) {
        // Out of memory for the copy: the line is dropped like any other
        // that cannot be written.
    }
}

void WriteOnce(std::string_view line) {
    State& state = Current();
    if (!state.logger) return;
    const LineHash hash = HashOf(line);
    if (!state.writtenOnce.insert(hash).second) return;
    state.onceOrder.push_back(hash);
    if (state.onceOrder.size() > kOnceLines) {
        state.writtenOnce.erase(state.onceOrder.front());
        state.onceOrder.pop_front();
    }
    Write(line);
}

void Close() {
    State& state = Current();
    if (state.logger) {
        try {
            state.logger->flush();
        } catch (...) {}
    }
    state = State{};
}

}   // namespace velmora::platform::journal
