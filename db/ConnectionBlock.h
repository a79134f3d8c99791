#pragma once
// The database parameter block an attachment is opened with, as the C API
// takes it: isc_dpb_version1, then (tag, length, value) clumps. Only db/
// includes this.
#include <cstdint>
#include <string>
#include <string_view>
#include "db/Connection.h"

namespace velmora::db::client {

class ConnectionBlock {
public:
    // isc_dpb_utf8_filename when the client knows it (the name is then
    // UTF-8), then isc_dpb_user_name and isc_dpb_password, each only when
    // given.
    ConnectionBlock(const ConnectionOptions& options, bool utf8FileName);

    void AddText(unsigned char tag, std::string_view value);
    void AddNumber(unsigned char tag, int32_t value);

    const char* Data() const { return bytes_.data(); }
    short Length() const { return static_cast<short>(bytes_.size()); }

private:
    std::string bytes_;
};

}   // namespace velmora::db::client
