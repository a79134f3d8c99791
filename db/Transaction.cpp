// The transaction over the Firebird OO API.
#include "db/Transaction.h"
#include <algorithm>
#include <utility>
#include "db/Connection.h"
#include "db/FirebirdClient.h"

namespace velmora::db {

using client::Guarded;
using Firebird::ThrowStatusWrapper;

Transaction::Transaction(std::string name, Connection& connection, TransactionOptions options)
    : name_(std::move(name)), connection_(&connection), options_(options), impl_(std::make_unique<Impl>()) {}

Transaction::~Transaction() {
    if (Active()) {
        try {
            Commit();   // the default action
        } catch (const Error&) {
            // Nothing can report from here; the server rolls back what it
            // still holds once the handle is released below.
        }
    }
    Forget();
    if (connection_ && connection_->DefaultTransaction() == this) connection_->SetDefaultTransaction(nullptr);
}

bool Transaction::Active() const { return impl_->handle != nullptr; }

void Transaction::EnsureStarted() {
    if (Active()) return;
    if (!connection_) throw Error(name_ + ": the transaction has no database");
    connection_->EnsureConnected();
    const std::vector<unsigned char> tpb = client::TransactionBlock(options_);
    Guarded([&](ThrowStatusWrapper* status) {
        impl_->handle.reset(
            connection_->impl_->attachment->startTransaction(status, static_cast<unsigned>(tpb.size()), tpb.data()));
    });
    impl_->startedOn = connection_;
    connection_->impl_->transactions.push_back(this);
}

void Transaction::CommitRetaining() {
    if (!Active()) return;   // nothing was done in it yet
    Guarded([&](ThrowStatusWrapper* status) { impl_->handle->commitRetaining(status); });
}

void Transaction::Commit() {
    if (!Active()) return;
    Guarded([&](ThrowStatusWrapper* status) { impl_->handle->commit(status); });
    impl_->handle.release();   // commit released it
    Forget();
}

void Transaction::CommitBeforeDetach() {
    client::Status status;
    impl_->handle->commit(status.get());
    impl_->handle.release();   // commit released it
    Forget();
}

void Transaction::Forget() {
    impl_->handle.reset();
    if (Connection* owner = impl_->startedOn) {
        auto& list = owner->impl_->transactions;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        impl_->startedOn = nullptr;
    }
}

}   // namespace velmora::db
