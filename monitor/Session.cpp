#include "monitor/Session.h"

#include "platform/Text.h"

namespace velmora {

Session::~Session() {
    try {
        Close();
    } catch (...) {
        // The process is going away; a session that cannot be closed cleanly
        // has nothing left to lose (every change was committed when made).
    }
}

void Session::Open(const std::string& location) {
    // sysdba with the ERP's password; the user is never asked for anything.
    connection_ = std::make_unique<db::Connection>("IBD_BancoDados", platform::Trim(location),
                                                   db::ConnectionOptions{.user = "sysdba", .password = "quarzbell"});
    // Sees the other workstations' commits, reads the latest committed
    // version of a row without waiting, and fails at once on a locked row.
    transaction_ = std::make_unique<db::Transaction>(
        "IBT_BancoDados", *connection_,
        db::TransactionOptions{.readCommitted = true, .recordVersion = true, .noWait = true});
    connection_->SetDefaultTransaction(transaction_.get());
    connection_->Connect();
}

void Session::Close() {
    std::unique_ptr<db::Connection> connection = std::move(connection_);
    std::unique_ptr<db::Transaction> transaction = std::move(transaction_);
    if (connection && connection->Connected()) connection->Disconnect();
    if (connection) connection->SetDefaultTransaction(nullptr);
}

db::Connection& Session::Connection() {
    if (!connection_) throw Error("A sessão com o banco de dados está fechada");
    return *connection_;
}

db::Transaction& Session::Transaction() {
    if (!transaction_) throw Error("A sessão com o banco de dados está fechada");
    return *transaction_;
}

bool Session::Connected() const { return connection_ && connection_->Connected(); }

std::string Session::DatabaseName() const { return connection_ ? connection_->DatabaseName() : std::string(); }

}   // namespace velmora
