#include "platform/FileSystem.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/Text.h"
#include "platform/backend/FileSystem.h"

namespace velmora::platform {

bool IsWindowsFileName(std::string_view name) {
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || std::strchr("\\/:*?\"<>|", c)) return false;
    }
    return !name.empty();
}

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
