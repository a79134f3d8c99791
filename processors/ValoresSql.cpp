#include "processors/ValoresSql.h"

#include "db/Sql.h"
#include "platform/Error.h"
#include "processors/Numeros.h"

namespace velmora {

namespace {

// A value that stands unquoted in a statement.
const std::string& RequireNumber(const std::string& text) {
    if (!IsWholeNumber(text)) throw Error("Valor numérico inválido no arquivo de retorno: \"" + text + "\"");
    return text;
}
}   // namespace

std::string NumberOrNull(const std::string& text) { return text.empty() ? "null" : RequireNumber(text); }

std::string NumberAsRead(const std::string& text) { return text.empty() ? text : RequireNumber(text); }

std::string LiteralOrNull(const std::string& text) { return text.empty() ? "null" : db::Literal(text); }

}   // namespace velmora
