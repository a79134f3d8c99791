#include "db/TransactionBlock.h"
#include <ibase.h>

namespace velmora::db::client {

TransactionBlock::TransactionBlock(const TransactionOptions& options) {
    // The monitor writes: every transaction is a read-write one.
    bytes_ += static_cast<char>(isc_tpb_version3);
    bytes_ += static_cast<char>(isc_tpb_write);
    if (options.readCommitted) {
        bytes_ += static_cast<char>(isc_tpb_read_committed);
        if (options.recordVersion) bytes_ += static_cast<char>(isc_tpb_rec_version);
    }
    if (options.noWait) bytes_ += static_cast<char>(isc_tpb_nowait);
}

}   // namespace velmora::db::client
