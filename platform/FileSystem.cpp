#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/CallCount.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/backend/FileSystem.h"

namespace velmora::platform {

FileTooLarge::FileTooLarge(const std::string& shown, uint64_t maxBytes)
    : Error("O arquivo " + shown + " tem mais de " + std::to_string(maxBytes / (1024 * 1024)) + " MB e não é lido") {}

namespace {

// A device's name to Windows: "CON", "NUL", "COM1"... whatever extension
// follows, so that "nul.-sit.xml" is no file at all there.
bool IsDeviceName(std::string_view name) {
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    const std::string upper = UpperAscii(base);
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL" || upper == "CONIN$" || upper == "CONOUT$")
        return true;
    if (upper.size() < 4 || (upper.compare(0, 3, "COM") != 0 && upper.compare(0, 3, "LPT") != 0)) return false;
    const std::string_view number = std::string_view(upper).substr(3);
    // A digit, or one of the superscripts ¹ ² ³, which Windows takes as well.
    return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
           number == "\xC2\xB2" || number == "\xC2\xB3";
}

}   // namespace

bool IsWindowsFileName(std::string_view name) {
    if (name.empty() || !IsValidUtf8(name)) return false;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::strchr("\\/:*?\"<>|", c)) return false;
    }
    if (name.back() == '.' || name.back() == ' ') return false;
    return !IsDeviceName(name);
}

namespace detail {
namespace {
std::function<bool(const std::string&)>& Refusal() {
    static std::function<bool(const std::string&)> refuse;
    return refuse;
}
}   // namespace

void RefuseMoves(std::function<bool(const std::string& name)> refuse) { Refusal() = std::move(refuse); }

bool MoveRefused(const std::string& name) { return Refusal() && Refusal()(name); }
}   // namespace detail

// The folder's own name is the one below the base: it is never followed.
HeldFolder::HeldFolder(const std::string& path)
    : HeldFolder(FolderWithSeparatorOf(WithoutTrailingSeparators(path)), path) {}

namespace backend {
std::string HeldPath(const std::string& path) { return !path.empty() && IsSeparator(path.back()) ? path : path + "\\"; }
}   // namespace backend

bool MatchesMask(const std::string& name, const std::string& mask) {
    const std::u32string n = FoldCase(name);
    const std::u32string m = FoldCase(mask);
    // Greedy match that backtracks to the last "*" seen; linear in practice.
    size_t ni = 0, mi = 0;
    size_t starMask = std::u32string::npos, starName = 0;
    while (ni < n.size()) {
        if (mi < m.size() && m[mi] == U'*') {
            starMask = mi++;
            starName = ni;
        } else if (mi < m.size() && (m[mi] == U'?' || m[mi] == n[ni])) {
            ++mi;
            ++ni;
        } else if (starMask != std::u32string::npos) {
            mi = starMask + 1;
            ni = ++starName;
        } else {
            return false;
        }
    }
    while (mi < m.size() && m[mi] == U'*') ++mi;
    return mi == m.size();
}

namespace backend {

std::string NumberedName(const std::string& name, int number) {
    const size_t dot = name.rfind('.');
    const std::string suffix = "." + std::to_string(number);
    if (dot == std::string::npos || dot == 0) return name + suffix;
    return name.substr(0, dot) + suffix + name.substr(dot);
}

TakenNames::TakenNames(const std::vector<std::string>& names) {
    keys_.reserve(names.size());
    for (const std::string& name : names) keys_.insert(KeyOf(name));
}

bool TakenNames::Has(std::string_view name) const { return keys_.count(KeyOf(name)) != 0; }

void TakenNames::Add(std::string_view name) { keys_.insert(KeyOf(name)); }

std::string TakenNames::FreeName(const std::string& name) const {
    // There are at most as many taken names as keys: one of the numbers up
    // to one past their count is free.
    for (size_t number = 2;; ++number) {
        std::string candidate = NumberedName(name, static_cast<int>(number));
        if (!Has(candidate) || number > keys_.size() + 2) return candidate;
    }
}

uint64_t TakenNames::KeyOf(std::string_view name) {
    uint64_t h = 0xcbf29ce484222325ull;   // FNV-1a over the folded code points
    for (char32_t c : FoldCase(name)) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::optional<std::string> MoveKeepingBoth(const std::string& name, const std::string& firstName,
                                           std::unique_ptr<TakenNames>& taken,
                                           const std::function<Placement(const std::string& leaf)>& place,
                                           const std::function<std::vector<std::string>()>& listAll) {
    std::string leaf = firstName;
    bool fresh = false;   // `taken` was read for this move
    for (;;) {
        Count(Counted::MoveNameTried);
        switch (place(leaf)) {
        case Placement::Placed:
            if (taken) taken->Add(leaf);
            return leaf;
        case Placement::Failed: return std::nullopt;
        case Placement::Taken: break;
        }
        // Taken: by a name the listing has not seen (none read yet, or one
        // made since by someone else), or, with a listing just read, by a
        // workstation quicker still: then the file waits for the next pass.
        if (taken && !taken->Has(leaf)) {
            if (fresh) return std::nullopt;
            taken.reset();
        }
        if (!taken) {
            Count(Counted::MoveListing);
            taken = std::make_unique<TakenNames>(listAll());
            fresh = true;
        }
        taken->Add(leaf);
        leaf = taken->FreeName(name);
    }
}

void SortAsListed(std::vector<std::string>& names) {
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        int order = CompareIgnoreCase(a, b);
        return order != 0 ? order < 0 : a < b;
    });
}

std::optional<std::string> FirstLine(const ReadSome& read) {
    std::string line;
    char buffer[4096];
    while (line.size() < kFirstLineBytes) {
        const std::optional<size_t> got = read(buffer, std::min(sizeof buffer, kFirstLineBytes - line.size()));
        if (!got) return std::nullopt;
        if (*got == 0) return line;
        const std::string_view chunk(buffer, *got);
        if (const size_t end = chunk.find_first_of("\r\n"); end != std::string_view::npos) {
            line.append(chunk.substr(0, end));
            return line;
        }
        line.append(chunk);
    }
    return line;
}

}   // namespace backend

}   // namespace velmora::platform
