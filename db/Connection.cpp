// The connection over the Firebird OO API.
#include "db/Connection.h"
#include <utility>
#include <ibase.h>
#include "db/FirebirdClient.h"
#include "db/Transaction.h"

namespace velmora::db {

using client::Guarded;
using client::Ref;
using Firebird::ThrowStatusWrapper;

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
    impl_->attachment.reset();
}

bool Connection::Connected() const { return impl_->attachment != nullptr; }

void Connection::Connect() {
    if (Connected()) return;
    const client::Target target = client::ResolveDatabaseName(databaseName_);
    Guarded([&](ThrowStatusWrapper* status) {
        if (!impl_->provider) impl_->provider.reset(client::Master()->getDispatcher());
        auto dpb = client::ConnectionBlock(status, options_);
        impl_->attachment.reset(impl_->provider->attachDatabase(status, target.path.c_str(),
                                                                dpb->getBufferLength(status), dpb->getBuffer(status)));
    });
}

void Connection::Disconnect() {
    if (!Connected()) return;
    try {
        // Every open transaction ends with its default action, commit; each
        // leaves the list as it ends.
        while (!impl_->transactions.empty()) impl_->transactions.back()->CommitBeforeDetach();
        client::Status status;
        impl_->attachment->detach(status.get());
        impl_->attachment.release();   // detach released it
        return;
    } catch (const Firebird::FbException& e) {
        if (!client::IsConnectionLost(e.getStatus())) throw DatabaseError(client::StatusText(e.getStatus()));
        // The server or the network went away: nothing can be committed or
        // detached any more, so we only let go of our handles. The settings
        // stay and the next statement connects again.
    }
    for (Transaction* transaction : std::exchange(impl_->transactions, {})) transaction->Forget();
    impl_->attachment.reset();
}

}   // namespace velmora::db
