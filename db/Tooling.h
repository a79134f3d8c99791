#pragma once
// What only the tools and the tests ask of the database layer: making a
// database, running a script, reading a result whole. The monitor itself
// never does any of it, and no folder of the program includes this header
// (scripts/check-layers.sh); it stays in db/ because only db/ talks to the
// Firebird client.
#include <cstddef>
#include <string>
#include <vector>
#include "db/Connection.h"
#include "db/Query.h"

namespace velmora::db {

// Creates an empty database (the options' dialect, default character set
// WIN1252, the ANSI code page the ERP's text columns hold; forced writes
// off, as it serves tests and the demo) and leaves it closed. The name
// follows the Connection's rules: a path is created in-process by the
// embedded engine (no server has a file that does not exist yet),
// "host:path" asks that server to create the file.
void CreateDatabase(const std::string& name, const ConnectionOptions& options);

// Splits an SQL script into its statements: a statement ends with the line
// whose last non-blank character is ";" (which is dropped); blank lines and
// lines starting with "--" are skipped. No PSQL bodies, no "set term".
std::vector<std::string> SplitSqlScript(const std::string& script);

// A query's result read whole: how many rows it fetched, and the columns of
// the current row in select order.
class QueryRows {
public:
    static size_t RecordCount(const Query& query) { return query.rows_.size(); }
    static size_t FieldCount(const Query& query) { return query.columns_.size(); }
    static Field FieldByIndex(const Query& query, size_t index);
};

}   // namespace velmora::db
