#pragma once
// A BLOB read whole through the C API. Only db/ includes this.
#include <ibase.h>
#include <string>

namespace velmora::db::client {

// An open BLOB; closed when the object goes, whatever happened meanwhile.
class Blob {
public:
    Blob(isc_db_handle& attachment, isc_tr_handle& transaction, ISC_QUAD id);
    ~Blob();
    Blob(const Blob&) = delete;
    Blob& operator=(const Blob&) = delete;

    // Every segment, as the bytes stored.
    std::string ReadAll();

private:
    isc_blob_handle handle_ = 0;
};

}   // namespace velmora::db::client
