/*
 * Quotes text for SQL built by concatenation, doubling each single quote.
 */
#include "db/Sql.h"

namespace velmora::db {

std::string DobraAspas(const std::string& text) {
    std::string result;
    result.reserve(text.size() + 2);
    for (char c : text) {
        result += c;
        if (c == '\'') result += '\'';
    }
    return result;
}

// "it's" becomes 'it''s'.
std::string Literal(const std::string& text) { return "'" + DobraAspas(text) + "'"; }

}   // namespace velmora::db
