#include "platform/Permissions.h"

#include <aclapi.h>
#include <sddl.h>

#include "platform/Paths.h"
#include "platform/win32/Wide.h"

namespace velmora::platform {

namespace {

// A SID as its string form ("S-1-5-32-545").
std::string SidText(PSID sid) {
    LPWSTR text = nullptr;
    if (!::ConvertSidToStringSidW(sid, &text)) return "?";
    std::string narrow = win32::Narrow(text);
    ::LocalFree(text);
    return narrow;
}

// The accounts that may own what only administrators may change.
bool AdministratorsOwn(const std::string& owner) {
    return owner == "S-1-5-32-544"                                                         // Administrators
           || owner == "S-1-5-18"                                                          // SYSTEM
           || owner == "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";   // TrustedInstaller
}

// The accounts every ordinary user is one of.
bool Ordinary(const std::string& sid) {
    return sid == "S-1-1-0"            // Everyone
           || sid == "S-1-5-11"        // Authenticated Users
           || sid == "S-1-5-32-545"    // Users
           || sid == "S-1-5-4"         // Interactive
           || sid == "S-1-5-32-546";   // Guests
}

}   // namespace

std::optional<std::string> WritableByOrdinaryUsers(const std::string& path) {
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::wstring wide = win32::Widen(ToNative(path));
    if (::GetNamedSecurityInfoW(wide.data(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                &owner, nullptr, &dacl, nullptr, &descriptor) != ERROR_SUCCESS)
        return std::nullopt;
    std::string why;
    auto add = [&why](const std::string& reason) { why += (why.empty() ? "" : ", ") + reason; };
    if (owner && !AdministratorsOwn(SidText(owner))) add("dono: " + SidText(owner));
    if (!dacl) {
        add("sem lista de acesso");   // a null DACL lets everyone do everything
    } else {
        constexpr ACCESS_MASK kWrite = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                       DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
        for (DWORD i = 0; i < dacl->AceCount; ++i) {
            void* entry = nullptr;
            if (!::GetAce(dacl, i, &entry)) continue;
            const auto* header = static_cast<const ACE_HEADER*>(entry);
            // Entries only handed down to what the folder holds do not
            // apply to the folder itself.
            if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
            const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(entry);
            PSID sid = const_cast<DWORD*>(&allowed->SidStart);
            const std::string text = SidText(sid);
            if ((allowed->Mask & kWrite) != 0 && Ordinary(text)) add("gravável por " + text);
        }
    }
    ::LocalFree(descriptor);
    return why;
}

}   // namespace velmora::platform
