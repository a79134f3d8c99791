// The desktop and its launchers as freedesktop.org desktops know them.
#include "platform/Shortcut.h"

#include <filesystem>
#include <fstream>
#include "platform/Paths.h"
#include "platform/Processes.h"
#include "platform/Text.h"
#include "platform/posix/DesktopEntry.h"

namespace velmora::platform {

namespace {

// The string escapes of the desktop-entry key file format.
std::string EscapeValue(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        switch (c) {
        case '\\': escaped += "\\\\"; break;
        case '\n': escaped += "\\n"; break;
        case '\t': escaped += "\\t"; break;
        case '\r': escaped += "\\r"; break;
        default: escaped += c;
        }
    }
    if (!escaped.empty() && escaped.front() == ' ') escaped.replace(0, 1, "\\s");
    return escaped;
}

std::string WithSeparator(std::string folder) {
    if (folder.empty() || !IsSeparator(folder.back())) folder += "/";
    return folder;
}

}   // namespace

std::string posix::DesktopExecValue(const std::string& program) {
    // Quoted whole, so blanks and shell characters in the path need no
    // thought; inside the quotes only these four take a backslash.
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        if (c == '%') quoted += "%%";   // a lone "%" would start a field code
        else quoted += c;
    }
    quoted += '"';
    // Readers undo the value escapes before the quoting: a backslash of the
    // path ends up as four.
    return EscapeValue(quoted);
}

std::string DesktopFolder() {
    // xdg-user-dir knows the desktop's localised name ("Área de Trabalho").
    if (auto output = CaptureProgramOutput({"xdg-user-dir", "DESKTOP"})) {
        std::string folder = Trim(*output);
        if (!folder.empty() && folder.front() == '/') return WithSeparator(folder);
    }
    return WithSeparator(HomeFolder()) + "Desktop/";
}

bool CreateDesktopShortcut(const std::string& name, const std::string& description, const std::string& program) {
    const std::string launcher = DesktopFolder() + name + ".desktop";
    std::error_code ignored;
    std::filesystem::remove(launcher, ignored);   // replaced, even when it was read-only
    {
        std::ofstream out(launcher, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << "[Desktop Entry]\n"
            << "Type=Application\n"
            << "Name=" << EscapeValue(description) << "\n"
            << "Exec=" << posix::DesktopExecValue(program) << "\n";
        if (!out) return false;
    }
    // Desktops start only launchers marked executable.
    std::filesystem::permissions(launcher,
                                 std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                     std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                     std::filesystem::perms::others_exec,
                                 ignored);
    return true;
}

}   // namespace velmora::platform
