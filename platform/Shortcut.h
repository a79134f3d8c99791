#pragma once
// The user's desktop and a shortcut on it that starts a program: a
// freedesktop.org launcher under Linux, a shell link (.lnk) under Windows.
#include <string>

namespace velmora::platform {

// The user's desktop folder, ending in a separator. Under Linux the
// localised one of xdg-user-dir ("Área de Trabalho"), else ~/Desktop; under
// Windows the shell's, which follows folder redirection.
std::string DesktopFolder();

// Puts a shortcut named `name` (the system adds its own extension) on the
// desktop that starts `program` (a native path) with no arguments, replacing
// one of that name; `description` is what the desktop shows of it (a
// launcher's name, a link's tip). False when it could not be written;
// nothing else of the desktop is touched.
bool CreateDesktopShortcut(const std::string& name, const std::string& description, const std::string& program);

}   // namespace velmora::platform
