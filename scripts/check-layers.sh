#!/usr/bin/env bash
# Fails when an include runs against the layers:
#   platform/ <- db/ <- engine (config/, processors/, maintenance/ <- monitor/) <- app/
# (the update check in maintenance/ is given the engine's services the pass is
# given: processors/EngineServices.h and processors/ProgramEnd.h are the two
# headers of processors/ it may include)
# and, inside app/, common/ <- qt/ or win32/ (one toolkit each).
# CMake already gives each layer's library only the folders below it (an
# include that runs up a layer does not compile); this also checks the arrows
# inside the engine, which is one library, the back ends' and toolkits' own
# folders, and which folders may include the operating system's headers, the
# Firebird client's, Qt's and curl's.
# Prints nothing and exits 0 when every include is in its place; otherwise
# prints one line per wrong include and exits 1.
set -euo pipefail
cd "$(dirname "$0")/.."

failed=0

# complain <file:line:text> <why>
complain() {
    echo "check-layers: $1: $2" >&2
    failed=1
}

# forbid <folders> <pattern> <why>: no C++ file of the folders (and the
# folders below them) has an #include line matching the extended regular
# expression. A folder written !folder is left out.
forbid() {
    local folders=$1 pattern=$2 why=$3 hit folder
    local paths=()
    for folder in $folders; do
        case $folder in
        !*) paths+=(":(exclude)${folder#!}/*") ;;
        *) paths+=("$folder/*.cpp" "$folder/*.h") ;;
        esac
    done
    while IFS= read -r hit; do
        [ -n "$hit" ] && complain "$hit" "$why"
    done < <(git ls-files --cached --others --exclude-standard -- "${paths[@]}" |
        xargs -r grep -nHE "^[[:space:]]*#[[:space:]]*include[[:space:]]*[<\"]($pattern)" || true)
}

# Our own folders, one layer above the other. Each may include only itself
# and what lies below it.
forbid "platform" 'db/|config/|processors/|maintenance/|monitor/|app/' \
    "platform/ includes only platform/"
forbid "db" 'config/|processors/|maintenance/|monitor/|app/' \
    "db/ includes only platform/ and db/"
forbid "config" 'db/|processors/|maintenance/|monitor/|app/' \
    "config/ includes only platform/ and config/"
forbid "processors" 'config/|maintenance/|monitor/|app/' \
    "processors/ includes only platform/, db/ and processors/"
forbid "maintenance" 'config/|monitor/|app/' \
    "maintenance/ includes only platform/, db/, maintenance/ and the engine's services"
# Of processors/, the update check sees only what the pass is given too.
while IFS= read -r hit; do
    case $hit in
    *'"processors/EngineServices.h"'* | *'"processors/ProgramEnd.h"'*) ;;
    *) complain "$hit" "maintenance/ includes of processors/ only EngineServices.h and ProgramEnd.h" ;;
    esac
done < <(git ls-files --cached --others --exclude-standard -- 'maintenance/*.cpp' 'maintenance/*.h' |
    xargs -r grep -nHE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"processors/' || true)
forbid "monitor" 'app/' \
    "monitor/ does not include app/"
forbid "platform db config processors maintenance monitor app" 'tests/|tools/|bench/' \
    "the program does not include the tests, tools or benchmarks"
forbid "config processors maintenance monitor app" 'db/Tooling\.h' \
    "db/Tooling.h is for the tools and the tests only"

# Each back end and each toolkit is its own: nothing outside platform/
# reaches into a back end, except the toolkit of the same system; the
# toolkits and the shared part of app/ do not include each other.
forbid "db config processors maintenance monitor app/common app/qt" 'platform/win32/' \
    "only platform/ and app/win32 include platform/win32"
forbid "db config processors maintenance monitor app/common app/win32" 'platform/posix/' \
    "only platform/ and app/qt include platform/posix"
forbid "platform/posix" 'platform/win32/' "the POSIX back end does not include the Windows one"
forbid "platform/win32" 'platform/posix/' "the Windows back end does not include the POSIX one"
forbid "db config processors maintenance monitor app" 'platform/backend/' \
    "only platform/ itself includes platform/backend"
forbid "app/common" 'app/qt/|app/win32/' "app/common is the same for both toolkits"
forbid "app/qt" 'app/win32/' "app/qt does not include app/win32"
forbid "app/win32" 'app/qt/' "app/win32 does not include app/qt"

# The operating system stays behind the back ends (and the toolkits).
posix_headers='unistd\.h|fcntl\.h|sys/|dirent\.h|pwd\.h|grp\.h|signal\.h|spawn\.h|poll\.h|termios\.h|dlfcn\.h|pthread\.h'
posix_headers+='|netdb\.h|netinet/|arpa/|syslog\.h|linux/'
win32_headers='windows\.h|winsock|ws2tcpip\.h|shlobj\.h|shellapi\.h|commctrl\.h|tlhelp32\.h|io\.h|direct\.h'
win32_headers+='|process\.h|winhttp\.h|winternl\.h|ntstatus\.h|objbase\.h|shobjidl\.h|knownfolders\.h|wincrypt\.h'
win32_headers+='|winbase\.h|winuser\.h|wingdi\.h|winerror\.h|winnls\.h|winreg\.h|sddl\.h|aclapi\.h|psapi\.h'
forbid "platform !platform/posix db config processors maintenance monitor app/common app/win32" "$posix_headers" \
    "only platform/posix and app/qt include the POSIX system's headers"
forbid "platform !platform/win32 db config processors maintenance monitor app/common app/qt" "$win32_headers" \
    "only platform/win32 and app/win32 include Win32's headers"
# Each outside library has one home.
forbid "platform config processors maintenance monitor app" 'firebird/|ibase\.h' \
    "only db/ talks to the Firebird client"
forbid "db config processors maintenance monitor app" 'curl/' \
    "only platform/ uses curl (the updater's download)"
forbid "platform db config processors maintenance monitor app/common app/win32" 'Q[A-Za-z]+|qt' \
    "only app/qt uses Qt"

exit $failed
