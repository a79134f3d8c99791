// The connection over Firebird's C API.
#include "db/Connection.h"
#include <utility>
#include "db/ClientApi.h"
#include "db/ConnectionBlock.h"
#include "db/FirebirdClient.h"
#include "db/StatusVector.h"
#include "db/Transaction.h"

namespace velmora::db {

Connection::Connection(std::string name, std::string databaseName, ConnectionOptions options)
    : name_(std::move(name)), databaseName_(std::move(databaseName)), options_(std::move(options)),
      impl_(std::make_unique<Impl>()) {}

Connection::~Connection() {
    try {
        Disconnect();
    } catch (const Error&) {
        // A destructor cannot report; whatever the server still holds for us
        // is dropped below and rolled back by the server.
    }
    // Whichever of the two objects goes first unhooks the other.
    for (Transaction* transaction : std::exchange(impl_->transactions, {})) {
        transaction->Forget();
        if (transaction->connection_ == this) transaction->connection_ = nullptr;
    }
    if (defaultTransaction_ && defaultTransaction_->connection_ == this) defaultTransaction_->connection_ = nullptr;
}

bool Connection::Connected() const { return impl_->attachment != 0; }

void Connection::Connect() {
    if (Connected()) return;
    const client::ClientApi& api = client::Api();
    const std::string path = client::NameForClient(client::ResolveDatabaseName(databaseName_), api.knowsUtf8FileName);
    const client::ConnectionBlock dpb(options_, api.knowsUtf8FileName);
    client::StatusVector status;
    isc_db_handle handle = 0;
    status.Check(api.attachDatabase(status.get(), 0, path.c_str(), &handle, dpb.Length(), dpb.Data()));
    impl_->attachment = handle;
}

void Connection::Disconnect() {
    if (!Connected()) return;
    client::StatusVector status;
    // Every open transaction ends with its default action, commit; each
    // leaves the list as it ends.
    bool ended = true;
    while (ended && !impl_->transactions.empty()) ended = impl_->transactions.back()->CommitBeforeDetach(status);
    if (ended && client::Api().detachDatabase(status.get(), &impl_->attachment) == 0) {
        impl_->attachment = 0;
        return;
    }
    if (!status.IsConnectionLost()) throw DatabaseError(status.Text());
    // The server or the network went away: nothing can be committed or
    // detached any more, so we only let go of our handles. The settings
    // stay and the next statement connects again.
    for (Transaction* transaction : std::exchange(impl_->transactions, {})) transaction->Forget();
    impl_->attachment = 0;
}

std::string ClientLibraryFile() { return client::Api().file; }

}   // namespace velmora::db
