/*
 * Creates a WIN1252 database, splits an SQL script into statements at lines ending in ';', and
 * reads a query column by its position.
 */
#include "db/Tooling.h"
#include <string_view>
#include "db/ClientApi.h"
#include "db/ConnectionBlock.h"
#include "db/FirebirdClient.h"
#include "db/StatusVector.h"
#include "platform/Text.h"

namespace velmora::db {

void CreateDatabase(const std::string& name, const ConnectionOptions& options) {
    const client::ClientApi& api = client::Api();
    if (!api.createDatabase) throw DatabaseError(api.file + ": o cliente do Firebird não cria bancos de dados");
    const std::string path = client::NameForClient(client::ResolveDatabaseName(name), api.knowsUtf8FileName);
    client::ConnectionBlock dpb(options, api.knowsUtf8FileName);
    dpb.AddNumber(isc_dpb_sql_dialect, static_cast<int32_t>(options.sqlDialect));
    dpb.AddText(isc_dpb_set_db_charset, "WIN1252");
    // Only tests and the demo create databases: no sync on every commit.
    dpb.AddNumber(isc_dpb_force_write, 0);
    client::StatusVector status;
    isc_db_handle attachment = 0;
    // The attachment only makes the file and is detached right away.
    status.Check(api.createDatabase(status.get(), 0, path.c_str(), &attachment, dpb.Length(), dpb.Data(), 0));
    status.Check(api.detachDatabase(status.get(), &attachment));
}

std::vector<std::string> SplitSqlScript(const std::string& script) {
    std::vector<std::string> statements;
    std::string current;
    size_t start = 0;
    // The <= test reads the text after the last newline too; an empty script reads one empty line.
    while (start <= script.size()) {
        size_t end = script.find('\n', start);
        if (end == std::string::npos) end = script.size();
        const std::string line = platform::Trim(std::string_view(script).substr(start, end - start));
        start = end + 1;
        // Only whole-line -- comments are dropped.
        if (line.empty() || line.starts_with("--")) continue;
        if (!current.empty()) current += '\n';
        current += line;
        // A ';' closes a statement only at a trimmed line's end: "a;\nb;" gives "a" and "b", while
        // "a; b" stays one statement.
        if (current.back() == ';') {
            current.pop_back();
            statements.push_back(current);
            current.clear();
        }
    }
    // A last statement without ';' is kept.
    if (!platform::Trim(current).empty()) statements.push_back(current);
    return statements;
}

Field QueryRows::FieldByIndex(const Query& query, size_t index) {
    // An index past the columns throws even when no row is current.
    if (index >= query.columns_.size())
        throw Error(query.name_ + ": there is no field number " + std::to_string(index));
    if (query.Eof()) return Field();
    return Field(query.rows_[query.current_][index]);
}

}   // namespace velmora::db
