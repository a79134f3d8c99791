#include "db/Tooling.h"
#include <string_view>
#include <ibase.h>
#include "db/FirebirdClient.h"
#include "platform/Text.h"

namespace velmora::db {

using client::Guarded;
using client::Ref;
using Firebird::ThrowStatusWrapper;

void CreateDatabase(const std::string& name, const ConnectionOptions& options) {
    const client::Target target = client::ResolveDatabaseName(name);
    Guarded([&](ThrowStatusWrapper* status) {
        Ref<Firebird::IProvider> provider(client::Master()->getDispatcher());
        auto dpb = client::ConnectionBlock(status, options);
        dpb->insertInt(status, isc_dpb_sql_dialect, static_cast<int>(options.sqlDialect));
        dpb->insertString(status, isc_dpb_set_db_charset, "WIN1252");
        // Only tests and the demo create databases: no sync on every commit.
        dpb->insertInt(status, isc_dpb_force_write, 0);
        Ref<Firebird::IAttachment> attachment(provider->createDatabase(
            status, target.path.c_str(), dpb->getBufferLength(status), dpb->getBuffer(status)));
        attachment->detach(status);
        attachment.release();
    });
}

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

Field QueryRows::FieldByIndex(const Query& query, size_t index) {
    if (index >= query.columns_.size())
        throw Error(query.name_ + ": there is no field number " + std::to_string(index));
    if (query.Eof()) return Field();
    return Field(query.rows_[query.current_][index]);
}

}   // namespace velmora::db
