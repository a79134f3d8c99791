// The query object: one SQL text, run in the session's transaction, with all
// rows of a SELECT fetched into memory as text, over Firebird's C API.
#include "db/Query.h"
#include <algorithm>
#include "db/ClientApi.h"
#include "db/Connection.h"
#include "db/FirebirdClient.h"
#include "db/Statement.h"
#include "db/StatusVector.h"
#include "db/Transaction.h"
#include "platform/Text.h"

namespace velmora::db {

// --- Field ------------------------------------------------------------------

int32_t Field::AsInteger() const {
    if (!value_) return 0;
    return platform::ToInt32(*value_);
}

// --- Query ------------------------------------------------------------------

Query::Query(Connection& connection, std::string name, Transaction* transaction)
    : connection_(connection), name_(std::move(name)), transaction_(transaction) {}

Query::~Query() = default;

void Query::Close() {
    columns_.clear();
    rows_.clear();
    current_ = 0;
}

Transaction& Query::ActiveTransaction() {
    Transaction* transaction = transaction_ ? transaction_ : connection_.DefaultTransaction();
    if (!transaction) throw Error(name_ + ": no transaction to run the statement in");
    // After a disconnect this connects again with the kept settings.
    connection_.EnsureConnected();
    transaction->EnsureStarted();
    return *transaction;
}

void Query::Open() {
    Close();
    Transaction& transaction = ActiveTransaction();
    client::Statement statement(connection_.impl_->attachment, transaction.impl_->handle, sql_,
                                connection_.options_.sqlDialect);
    std::vector<std::string> names = statement.ColumnNames();
    statement.Execute();
    decltype(rows_) rows;
    client::Statement::Row row;
    while (statement.Fetch(row)) rows.push_back(std::move(row));
    columns_ = std::move(names);
    rows_ = std::move(rows);
}

void Query::ExecSQL() {
    Close();
    Transaction& transaction = ActiveTransaction();
    client::StatusVector status;
    // " commit retain" runs here too: the server commits the given
    // transaction and keeps it open under the same handle.
    status.Check(client::Api().executeImmediate(status.get(), &connection_.impl_->attachment,
                                                &transaction.impl_->handle, 0, sql_.c_str(),
                                                static_cast<unsigned short>(connection_.options_.sqlDialect), nullptr));
    // A plain " commit" or " rollback" ended it, and the client cleared the
    // handle; the next statement starts a new one.
    if (!transaction.Active()) transaction.Forget();
}

Field Query::FieldByName(const std::string& column) const {
    const std::string wanted = platform::UpperAscii(column);
    const auto found = std::find(columns_.begin(), columns_.end(), wanted);
    if (found == columns_.end()) throw Error(name_ + ": Field '" + column + "' not found");
    if (Eof()) return Field();
    return Field(rows_[current_][found - columns_.begin()]);
}

}   // namespace velmora::db
