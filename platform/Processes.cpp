#include "platform/Processes.h"

#include "platform/Paths.h"
#include "platform/Text.h"
#include "platform/backend/Processes.h"

namespace velmora::platform {

std::vector<std::string> SplitCommandLine(const std::string& parameters) {
    // The rules of the Microsoft C runtime: blanks (space, tab) separate
    // arguments outside quotes; a double quote opens or closes a quoted part
    // and is dropped; inside quotes a doubled quote is one literal quote;
    // backslashes are literal unless a quote follows them, where 2n of them
    // give n and the quote keeps its meaning, and 2n+1 give n and a literal
    // quote.
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    size_t i = 0;
    while (i < parameters.size()) {
        char c = parameters[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) args.push_back(std::move(current));
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            size_t run = parameters.find_first_not_of('\\', i);
            if (run == std::string::npos) run = parameters.size();
            size_t count = run - i;
            if (run < parameters.size() && parameters[run] == '"') {
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current += '"';
                    i = run + 1;
                } else {
                    i = run;   // the quote is handled as a quote
                }
            } else {
                current.append(count, '\\');
                i = run;
            }
            continue;
        }
        if (c == '"') {
            if (quoted && i + 1 < parameters.size() && parameters[i + 1] == '"') {
                current += '"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument) args.push_back(std::move(current));
    return args;
}

bool IsViewableName(std::string_view name) {
    const std::string upper = UpperAscii(name);
    if (!upper.ends_with(".ERR") && !upper.ends_with(".XML")) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20 || byte == 0x7F || byte == ',' || byte == '=' || byte == '"' || byte == '%') return false;
        const auto next = [&](size_t k) { return i + k < name.size() ? static_cast<unsigned char>(name[i + k]) : 0; };
        // C1 (U+0080..U+009F), U+2028, U+2029, U+202A..U+202E, U+2066..U+2069.
        if (byte == 0xC2 && next(1) >= 0x80 && next(1) <= 0x9F) return false;
        if (byte == 0xE2 && next(1) == 0x80 && next(2) >= 0xA8 && next(2) <= 0xAE) return false;
        if (byte == 0xE2 && next(1) == 0x81 && next(2) >= 0xA6 && next(2) <= 0xA9) return false;
    }
    return IsValidUtf8(name);
}

bool backend::ProgramNameMatches(const std::string& path, const std::string& exeName) {
    return !path.empty() && (EqualsIgnoreCase(FileNameOf(path), exeName) || EqualsIgnoreCase(path, exeName));
}

bool backend::RunsInSession(const std::vector<SessionProcess>& processes, const std::string& exeName,
                            std::uint32_t session) {
    for (const SessionProcess& process : processes)
        if (process.session == session && ProgramNameMatches(process.exeFile, exeName)) return true;
    return false;
}

}   // namespace velmora::platform
