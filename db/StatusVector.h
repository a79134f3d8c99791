#pragma once
// The status vector of the client's C API, and the one place where its
// error codes become db/'s exception classes. Only db/ includes this.
#include <ibase.h>
#include <string>

namespace velmora::db::client {

// One vector for one call or a short chain of them; a call's result is
// checked with Check, which throws what the vector holds.
class StatusVector {
public:
    StatusVector() = default;
    StatusVector(const StatusVector&) = delete;
    StatusVector& operator=(const StatusVector&) = delete;

    ISC_STATUS* get() { return vector_; }
    // A call's result (its vector's error code): nothing when it is 0, the
    // error otherwise.
    void Check(ISC_STATUS result) const {
        if (result != 0) Throw();
    }
    // The vector's error as DatabaseError, or the kind of it its codes say:
    // LockConflict, DatabaseUnreachable, ConnectionLost.
    [[noreturn]] void Throw() const;

    // The errors say the session is gone (network failure, lost connection,
    // shutdown, the attachment ended): nothing can be ended there any more,
    // the handles can only be dropped.
    bool IsConnectionLost() const;
    // The part of those that puts the database out of reach for good: the
    // network request to the host failed, reading from the connection
    // failed, or the client lost its prepared statement.
    bool IsUnreachable() const;
    // Another transaction holds what the statement needed (lock conflict,
    // deadlock, update conflict).
    bool LockConflicted() const;
    // Firebird's own text for the errors, every line of it, in UTF-8.
    std::string Text() const;

private:
    template <size_t N>
    bool HasCode(const ISC_STATUS (&codes)[N]) const;
    ISC_STATUS vector_[ISC_STATUS_LENGTH] = {};
};

}   // namespace velmora::db::client
