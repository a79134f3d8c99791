#include "db/Sql.h"
#include <string_view>
#include "platform/Text.h"

namespace velmora::db {

std::string DobraAspas(const std::string& texto) {
    std::string result;
    result.reserve(texto.size() + 2);
    for (char c : texto) {
        result += c;
        if (c == '\'') result += '\'';
    }
    return result;
}

std::string Literal(const std::string& texto) { return "'" + DobraAspas(texto) + "'"; }

std::vector<std::string> SplitSqlScript(const std::string& script) {
    std::vector<std::string> statements;
    std::string current;
    size_t start = 0;
    while (start <= script.size()) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        const std::string line = platform::Trim(std::string_view(script).substr(start, end - start));
        start = end + 1;
        if (line.empty() || line.starts_with("--")) continue;
        if (!current.empty()) current += '\n';
        current += line;
        if (current.back() == ';') {
            current.pop_back();
            statements.push_back(current);
            current.clear();
        }
    }
    if (!platform::Trim(current).empty()) statements.push_back(current);
    return statements;
}

}   // namespace velmora::db
