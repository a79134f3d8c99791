// The Linux build links the client library, so it is always there. Its
// entries are looked up by name in that very library, found through the one
// entry named here (which also keeps the linker from dropping the library):
// what the entries are, only db/ knows.
#include "platform/DatabaseClient.h"

#include <dlfcn.h>

extern "C" int isc_get_client_major_version();

namespace velmora::platform {

namespace {

struct LinkedClient {
    void* handle = nullptr;
    std::string file;
};

const LinkedClient& Linked() {
    static const LinkedClient client = [] {
        LinkedClient found;
        Dl_info info{};
        if (::dladdr(reinterpret_cast<void*>(&isc_get_client_major_version), &info) && info.dli_fname) {
            found.file = info.dli_fname;
            // Already loaded by the program's own link: this only hands back
            // its handle, and takes a reference that is never given back.
            found.handle = ::dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
        }
        return found;
    }();
    return client;
}

}   // namespace

void* DatabaseClientEntry(const char* name) {
    const LinkedClient& client = Linked();
    if (!client.handle)
        throw ClientLibraryMissing("Não foi possível achar a biblioteca do cliente do Firebird ligada ao programa");
    return ::dlsym(client.handle, name);
}

std::string DatabaseClientFile() {
    const LinkedClient& client = Linked();
    if (!client.handle)
        throw ClientLibraryMissing("Não foi possível achar a biblioteca do cliente do Firebird ligada ao programa");
    return client.file;
}

std::string InClientCodePage(const std::string& utf8) { return utf8; }

}   // namespace velmora::platform
