/*
 * Explains why a path could be changed by users other than root and this process's user. It gives
 * nullopt when stat fails, an empty string when nothing is found, and otherwise reasons joined by
 * commas.
 */
#include "platform/Permissions.h"

#include <sys/stat.h>
#include <unistd.h>

#include "platform/Paths.h"

namespace velmora::platform {

std::optional<std::string> WritableByOrdinaryUsers(const std::string& path) {
    struct stat st {};
    if (stat(ToNative(path).c_str(), &st) != 0) return std::nullopt;
    std::string why;
    auto add = [&why](const std::string& reason) { why += (why.empty() ? "" : ", ") + reason; };
    if (st.st_uid != 0 && st.st_uid != geteuid()) add("dono: usuário " + std::to_string(st.st_uid));
    if ((st.st_mode & S_IWGRP) != 0 && st.st_gid != 0) add("gravável pelo grupo " + std::to_string(st.st_gid));
    if ((st.st_mode & S_IWOTH) != 0) add("gravável por todos");
    return why;
}

}   // namespace velmora::platform
