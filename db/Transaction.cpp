// The transaction over Firebird's C API.
#include "db/Transaction.h"
#include <algorithm>
#include <utility>
#include "db/ClientApi.h"
#include "db/Connection.h"
#include "db/FirebirdClient.h"
#include "db/StatusVector.h"
#include "db/TransactionBlock.h"

namespace velmora::db {

Transaction::Transaction(std::string name, Connection& connection, TransactionOptions options)
    : name_(std::move(name)), connection_(&connection), options_(options), impl_(std::make_unique<Impl>()) {}

Transaction::~Transaction() {
    if (Active()) {
        try {
            Commit();   // the default action
        } catch (const Error&) {
            // Nothing can report from here; the server rolls back what it
            // still holds once the attachment goes.
        }
    }
    Forget();
    if (connection_ && connection_->DefaultTransaction() == this) connection_->SetDefaultTransaction(nullptr);
}

bool Transaction::Active() const { return impl_->handle != 0; }

void Transaction::EnsureStarted() {
    if (Active()) return;
    if (!connection_) throw Error(name_ + ": the transaction has no database");
    connection_->EnsureConnected();
    const client::ClientApi& api = client::Api();
    const client::TransactionBlock tpb(options_);
    client::StatusVector status;
    isc_tr_handle handle = 0;
    status.Check(api.startTransaction(status.get(), &handle, 1, &connection_->impl_->attachment,
                                      static_cast<int>(tpb.Length()), tpb.Data()));
    impl_->handle = handle;
    impl_->startedOn = connection_;
    connection_->impl_->transactions.push_back(this);
}

void Transaction::CommitRetaining() {
    if (!Active()) return;   // nothing was done in it yet
    client::StatusVector status;
    status.Check(client::Api().commitRetaining(status.get(), &impl_->handle));
}

void Transaction::Commit() {
    if (!Active()) return;
    client::StatusVector status;
    status.Check(client::Api().commitTransaction(status.get(), &impl_->handle));
    Forget();
}

bool Transaction::CommitBeforeDetach(client::StatusVector& status) {
    if (client::Api().commitTransaction(status.get(), &impl_->handle) != 0) return false;
    Forget();
    return true;
}

void Transaction::Forget() {
    // A handle the client still knows (its server went away) is only let
    // go of: nothing can end it there any more.
    impl_->handle = 0;
    if (Connection* owner = impl_->startedOn) {
        auto& list = owner->impl_->transactions;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        impl_->startedOn = nullptr;
    }
}

}   // namespace velmora::db
