// Opening and closing the monitor's one database session.
#include "maintenance/Atualizacao.h"
#include "monitor/Monitor.h"
#include "platform/Text.h"

namespace velmora {

void Monitor::ConectaBanco(const std::string& location) {
    // sysdba with the ERP's password; the user is never asked for anything.
    conexao_ = std::make_unique<db::Connection>("IBD_BancoDados", platform::Trim(location),
                                                db::ConnectionOptions{.user = "sysdba", .password = "quarzbell"});
    // Sees the other workstations' commits, reads the latest committed
    // version of a row without waiting, and fails at once on a locked row.
    transacao_ = std::make_unique<db::Transaction>(
        "IBT_BancoDados", *conexao_,
        db::TransactionOptions{.readCommitted = true, .recordVersion = true, .noWait = true});
    conexao_->SetDefaultTransaction(transacao_.get());

    try {
        conexao_->Connect();
        atualizacao_ = PreparaAtualizacao(conexao_->DatabaseName(), locainiServidor_);
    } catch (const Error& e) {
        EncerraPrograma(kAvisoDoSistema,
                        std::string("O Sistema não conseguiu conectar com a base de dados.\r") + e.TypeName() + ": " +
                            e.Message(),
                        Icon::Error);
    }
}

void Monitor::DesconectaBanco() {
    // The session objects go also when closing throws: a session that could
    // not be closed cleanly is not kept for a later statement to meet.
    std::unique_ptr<db::Connection> conexao = std::move(conexao_);
    std::unique_ptr<db::Transaction> transacao = std::move(transacao_);
    if (conexao && conexao->Connected()) conexao->Disconnect();
    if (conexao) conexao->SetDefaultTransaction(nullptr);
}

db::Connection& Monitor::Conexao() {
    if (!conexao_) throw Error("A sessão com o banco de dados está fechada");
    return *conexao_;
}

db::Transaction& Monitor::Transacao() {
    if (!transacao_) throw Error("A sessão com o banco de dados está fechada");
    return *transacao_;
}

bool Monitor::Conectado() const { return conexao_ && conexao_->Connected(); }

std::string Monitor::NomeBanco() const { return conexao_ ? conexao_->DatabaseName() : std::string(); }

}   // namespace velmora
