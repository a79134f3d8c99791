// Opening and closing the monitor's one database session.
#include "maintenance/Atualizacao.h"
#include "monitor/Monitor.h"
#include "platform/Text.h"

namespace velmora {

void Monitor::ConectaBanco(const std::string& location) {
    // sysdba with the ERP's password; the user is never asked for anything.
    connection_ = std::make_unique<db::Connection>("IBD_BancoDados", platform::Trim(location),
                                                   db::ConnectionOptions{.user = "sysdba", .password = "quarzbell"});
    // Sees the other workstations' commits, reads the latest committed
    // version of a row without waiting, and fails at once on a locked row.
    transaction_ = std::make_unique<db::Transaction>(
        "IBT_BancoDados", *connection_,
        db::TransactionOptions{.readCommitted = true, .recordVersion = true, .noWait = true});
    connection_->SetDefaultTransaction(transaction_.get());

    try {
        connection_->Connect();
        updateState_ = PreparaAtualizacao(connection_->DatabaseName(), locainiServidor_);
    } catch (const Error& e) {
        EndProgram(kAvisoDoSistema,
                   std::string("O Sistema não conseguiu conectar com a base de dados.\r") + e.TypeName() + ": " +
                       e.Message(),
                   Icon::Error);
    }
}

void Monitor::DesconectaBanco() {
    // The session objects go also when closing throws: a session that could
    // not be closed cleanly is not kept for a later statement to meet.
    std::unique_ptr<db::Connection> connection = std::move(connection_);
    std::unique_ptr<db::Transaction> transaction = std::move(transaction_);
    if (connection && connection->Connected()) connection->Disconnect();
    if (connection) connection->SetDefaultTransaction(nullptr);
}

db::Connection& Monitor::Connection() {
    if (!connection_) throw Error("A sessão com o banco de dados está fechada");
    return *connection_;
}

db::Transaction& Monitor::Transaction() {
    if (!transaction_) throw Error("A sessão com o banco de dados está fechada");
    return *transaction_;
}

bool Monitor::Connected() const { return connection_ && connection_->Connected(); }

std::string Monitor::DatabaseName() const { return connection_ ? connection_->DatabaseName() : std::string(); }

}   // namespace velmora
