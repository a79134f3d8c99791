#!/usr/bin/env bash
# Fails when an include runs against the layers:
#   platform/ <- db/ <- engine (config/, processors/, maintenance/ <- monitor/) <- app/
# CMake already gives each layer's library only the folders below it (an
# include that runs up a layer does not compile); this also checks the arrows
# inside the engine, which is one library, and which folders may include the
# operating system's headers, the Firebird client's, Qt's and curl's.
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

# forbid <folders> <pattern> <why>: no C++ file of the folders has an
# #include line matching the extended regular expression.
forbid() {
    local folders=$1 pattern=$2 why=$3 hit
    # shellcheck disable=SC2086
    while IFS= read -r hit; do
        [ -n "$hit" ] && complain "$hit" "$why"
    done < <(git ls-files --cached --others --exclude-standard -- $(printf '%s/*.cpp %s/*.h ' $folders $folders) |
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
forbid "maintenance" 'config/|processors/|monitor/|app/' \
    "maintenance/ includes only platform/, db/ and maintenance/"
forbid "monitor" 'app/' \
    "monitor/ does not include app/"
forbid "platform db config processors maintenance monitor app" 'tests/|tools/|bench/' \
    "the program does not include the tests, tools or benchmarks"

# The operating system stays behind platform/ (and the windows of app/).
os_headers='unistd\.h|fcntl\.h|sys/|dirent\.h|pwd\.h|grp\.h|signal\.h|spawn\.h|poll\.h|termios\.h|dlfcn\.h|pthread\.h'
os_headers+='|netdb\.h|netinet/|arpa/|syslog\.h|linux/|windows\.h|winsock|ws2tcpip\.h|shlobj\.h|shellapi\.h'
os_headers+='|tlhelp32\.h|io\.h|direct\.h|process\.h'
forbid "db config processors maintenance monitor" "$os_headers" \
    "only platform/ and app/ include the operating system's headers"
# Each outside library has one home.
forbid "platform config processors maintenance monitor app" 'firebird/|ibase\.h' \
    "only db/ talks to the Firebird client"
forbid "db config processors maintenance monitor app" 'curl/' \
    "only platform/ uses curl (the updater's download)"
forbid "platform db config processors maintenance monitor" 'Q[A-Za-z]+|qt' \
    "only app/ uses Qt"

exit $failed
