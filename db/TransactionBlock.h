#pragma once
// The transaction parameter block a transaction is started with, as the C
// API takes it. Only db/ includes this.
#include <string>
#include "db/Transaction.h"

namespace velmora::db::client {

class TransactionBlock {
public:
    // isc_tpb_version3, isc_tpb_write, then the options' isc_tpb_read_committed,
    // isc_tpb_rec_version and isc_tpb_nowait.
    explicit TransactionBlock(const TransactionOptions& options);

    const char* Data() const { return bytes_.data(); }
    short Length() const { return static_cast<short>(bytes_.size()); }

private:
    std::string bytes_;
};

}   // namespace velmora::db::client
