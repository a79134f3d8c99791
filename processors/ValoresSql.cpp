#include "processors/ValoresSql.h"

#include "db/Sql.h"
#include "platform/Error.h"
#include "platform/Text.h"
#include "processors/Numeros.h"

namespace velmora {

namespace {

// The most digits of a value that stands unquoted in a statement: those of
// Firebird's widest exact number. Statuses, protocols and receipt numbers
// have fewer; a longer run of digits is no value of a result, and must not
// make a statement of megabytes.
constexpr size_t kMaxDigits = 18;

// A value that stands unquoted in a statement.
const std::string& RequireNumber(const std::string& text) {
    const size_t digits = text.size() - (text.starts_with('-') ? 1 : 0);
    if (!IsWholeNumber(text) || digits > kMaxDigits)
        throw Error("Valor numérico inválido no arquivo de retorno: \"" + platform::Excerpt(text) + "\"");
    return text;
}
}   // namespace

std::string NumberOrNull(const std::string& text) { return text.empty() ? "null" : RequireNumber(text); }

std::string NumberAsRead(const std::string& text) { return text.empty() ? text : RequireNumber(text); }

std::string LiteralOrNull(const std::string& text) { return text.empty() ? "null" : db::Literal(text); }

}   // namespace velmora
