// Opening and closing the monitor's one database session.
#include "maintenance/Atualizacao.h"
#include "monitor/Monitor.h"
#include "platform/Text.h"

namespace velmora {

void Monitor::ConectaBanco(const std::string& location) {
    connection_ = std::make_unique<db::Connection>("IBD_BancoDados");
    transaction_ = std::make_unique<db::Transaction>("IBT_BancoDados");

    db::Connection& connection = *connection_;
    connection.ClearParams();
    connection.AddParam("user_name=sysdba");
    connection.AddParam("password=quarzbell");
    connection.SetLoginPrompt(false);
    connection.SetDatabaseName(platform::Trim(location));

    db::Transaction& transaction = *transaction_;
    transaction.SetDefaultDatabase(&connection);
    transaction.ClearParams();
    transaction.AddParam("read_committed");
    transaction.AddParam("rec_version");
    transaction.AddParam("nowait");
    connection.SetDefaultTransaction(&transaction);

    try {
        connection.Connect();
        updateState_ = PreparaAtualizacao(connection.DatabaseName(), locainiServidor_);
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
