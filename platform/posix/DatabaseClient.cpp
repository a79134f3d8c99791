// The Linux build links the client library, so its entry is always there.
// Declared here by its C name alone: what the interface is, only db/ knows.
#include "platform/DatabaseClient.h"

extern "C" void* fb_get_master_interface();

namespace velmora::platform {

void* DatabaseClientMaster() { return fb_get_master_interface(); }

}   // namespace velmora::platform
