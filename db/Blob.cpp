#include "db/Blob.h"
#include "db/ClientApi.h"
#include "db/StatusVector.h"

namespace velmora::db::client {

Blob::Blob(isc_db_handle& attachment, isc_tr_handle& transaction, ISC_QUAD id) {
    StatusVector status;
    status.Check(Api().openBlob(status.get(), &attachment, &transaction, &handle_, &id, 0, nullptr));
}

Blob::~Blob() {
    if (!handle_) return;
    // Only a read BLOB is closed: nothing of it can be lost, and a failure
    // (the server gone) leaves nothing to do.
    StatusVector status;
    Api().closeBlob(status.get(), &handle_);
}

std::string Blob::ReadAll() {
    const ClientApi& api = Api();
    std::string content;
    // The largest segment the C API hands over at once.
    char segment[32767];
    for (;;) {
        StatusVector status;
        unsigned short got = 0;
        const ISC_STATUS result = api.getSegment(status.get(), &handle_, &got, sizeof segment, segment);
        // isc_segment: the segment goes on in the next call.
        if (result != 0 && result != isc_segment) {
            if (result == isc_segstr_eof) break;
            status.Throw();
        }
        content.append(segment, got);
    }
    StatusVector status;
    status.Check(api.closeBlob(status.get(), &handle_));
    handle_ = 0;
    return content;
}

}   // namespace velmora::db::client
