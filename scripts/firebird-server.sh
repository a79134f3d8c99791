# Firebird 3 SuperServer on loopback for the client/server tests.
#
# Source this file, then:
#   firebird_server_start   starts the Debian server (guardian + server, as
#                           user firebird, no systemd) with the monitor's
#                           SYSDBA password and exports VELMORA_FB_SERVER
#   firebird_server_stop    stops it and unsets VELMORA_FB_SERVER
#   firebird_server_fresh   stops whatever server runs, then starts one: a
#                           server of the caller's own, never one left over
#                           from before (the test run uses this)
#   firebird_server_running true while port 3050 answers
#
# Starting is idempotent: a server that already runs is kept when it accepts
# the monitor's password and its configuration is already the one below,
# and restarted with the password and the configuration set otherwise.
# Needs root (it switches to the firebird user and writes under /run and
# /etc/firebird).
#
# The server also speaks to the clients from before Firebird 3 (the 2.5
# client the Windows program is tested with): firebird.conf gets
#   AuthServer = Srp, Legacy_Auth
#   UserManager = Srp, Legacy_UserManager
#   WireCrypt = Enabled
# (those clients can neither do Srp nor encrypt the wire), and SYSDBA is
# known to the legacy user manager too, with the same password. The legacy
# hash reads a password's first 8 characters only: "quarzbell" goes in as
# "quarzbel", and a 2.5 client logs in with the whole word or with any
# other that begins with those 8.

VELMORA_FB_USER=SYSDBA
VELMORA_FB_PASSWORD=quarzbell
VELMORA_FB_SECURITY_DB=/var/lib/firebird/3.0/system/security3.fdb
VELMORA_FB_RUN_DIR=/run/firebird3.0
VELMORA_FB_PID_FILE=$VELMORA_FB_RUN_DIR/firebird.pid
VELMORA_FB_CONF=/etc/firebird/3.0/firebird.conf

firebird_server_running() {
    # bash's /dev/tcp: a connect that succeeds means the server listens.
    (exec 3<>/dev/tcp/127.0.0.1/3050) 2>/dev/null
}

# True when the running server lets SYSDBA in with the monitor's password.
_velmora_fb_password_ok() {
    fbsvcmgr localhost:service_mgr -user "$VELMORA_FB_USER" -password "$VELMORA_FB_PASSWORD" \
        -info_server_version >/dev/null 2>&1
}

# Writes the password into the security database with the embedded engine,
# so the server must be down. Runs as firebird so that the lock files the
# engine leaves in /tmp/firebird stay usable by the server.
_velmora_fb_set_password() {
    printf "create or alter user %s password '%s' using plugin Srp;\ncommit;\n" \
        "$VELMORA_FB_USER" "$VELMORA_FB_PASSWORD" |
        runuser -u firebird -- isql-fb -q -user "$VELMORA_FB_USER" "$VELMORA_FB_SECURITY_DB"
}

# The settings the server needs for the legacy clients, one "name = value" a
# line.
_velmora_fb_settings() {
    printf '%s\n' "AuthServer = Srp, Legacy_Auth" "UserManager = Srp, Legacy_UserManager" "WireCrypt = Enabled"
}

# True when firebird.conf already holds every one of those settings.
_velmora_fb_conf_ok() {
    local line name
    while IFS= read -r line; do
        name=${line%% =*}
        [ "$(grep -E "^[[:space:]]*$name[[:space:]]*=" "$VELMORA_FB_CONF" | tail -n1 | sed -E 's/[[:space:]]+/ /g; s/ $//')" = "$line" ] ||
            return 1
    done < <(_velmora_fb_settings)
}

# Puts the settings into firebird.conf: an active line of the same name is
# commented out, and the setting is added at the end. The server reads the
# file when it starts.
_velmora_fb_configure() {
    local line name
    while IFS= read -r line; do
        name=${line%% =*}
        sed -i -E "s/^([[:space:]]*$name[[:space:]]*=)/# (velmora) \1/" "$VELMORA_FB_CONF"
        printf '%s\n' "$line" >>"$VELMORA_FB_CONF"
    done < <(_velmora_fb_settings)
}

# SYSDBA for the legacy user manager, set through the running server (it
# keeps those users in its security database, which it lets no client open
# remotely): the statements run on a scratch database, dropped after, and
# succeed only when sec$users then lists SYSDBA under that manager.
_velmora_fb_set_legacy_user() {
    local folder found
    folder=$(mktemp -d /tmp/velmora-fb-users-XXXXXX) || return 1
    chown firebird:firebird "$folder"
    found=$(printf "%s\n" \
        "create database 'localhost:$folder/users.fdb';" \
        "create or alter user $VELMORA_FB_USER password '$VELMORA_FB_PASSWORD' using plugin Legacy_UserManager;" \
        "commit;" \
        "set heading off;" \
        "select count(*) from sec\$users where sec\$user_name = '$VELMORA_FB_USER' and sec\$plugin = 'Legacy_UserManager';" \
        "drop database;" |
        isql-fb -q -user "$VELMORA_FB_USER" -password "$VELMORA_FB_PASSWORD" 2>&1)
    rm -rf "$folder"
    printf '%s\n' "$found" | grep -qE '^[[:space:]]*1[[:space:]]*$'
}

_velmora_fb_wait() {
    local want=$1 tries=100
    while [ $tries -gt 0 ]; do
        if [ "$want" = up ]; then
            firebird_server_running && return 0
        else
            firebird_server_running || return 0
        fi
        sleep 0.1
        tries=$((tries - 1))
    done
    echo "firebird-server: the server did not come $want on port 3050" >&2
    return 1
}

# Sourced into the caller's shell: a missing root says so and returns, it
# never exits the shell.
_velmora_fb_need_root() {
    if [ "$(id -u)" -ne 0 ]; then
        echo "$1 must run as root (the Firebird server): run it as root" >&2
        return 1
    fi
}

firebird_server_start() {
    if firebird_server_running && _velmora_fb_password_ok && _velmora_fb_conf_ok; then
        # Set every time: what the legacy user manager holds cannot be
        # checked from here (no client of this machine speaks the legacy
        # authentication), and setting it again is harmless.
        if ! _velmora_fb_set_legacy_user; then
            echo "firebird-server: could not make SYSDBA known to the legacy user manager" >&2
            return 1
        fi
        export VELMORA_FB_SERVER=localhost
        return 0
    fi
    _velmora_fb_need_root firebird_server_start || return 1
    firebird_server_stop || return 1
    _velmora_fb_conf_ok || _velmora_fb_configure

    _velmora_fb_set_password || {
        echo "firebird-server: could not set the SYSDBA password" >&2
        return 1
    }
    mkdir -p "$VELMORA_FB_RUN_DIR"
    chown firebird:firebird "$VELMORA_FB_RUN_DIR"
    chmod 0770 "$VELMORA_FB_RUN_DIR"
    rm -f "$VELMORA_FB_PID_FILE"
    # The guardian restarts the server should it die; -daemon detaches it.
    start-stop-daemon --start --quiet --chuid firebird:firebird \
        --pidfile "$VELMORA_FB_PID_FILE" --exec /usr/sbin/fbguard -- \
        -daemon -forever -pidfile "$VELMORA_FB_PID_FILE" >/dev/null 2>&1 || {
        echo "firebird-server: fbguard did not start" >&2
        return 1
    }
    _velmora_fb_wait up || return 1
    if ! _velmora_fb_password_ok; then
        echo "firebird-server: the server refuses the monitor's SYSDBA password" >&2
        return 1
    fi
    if ! _velmora_fb_set_legacy_user; then
        echo "firebird-server: could not make SYSDBA known to the legacy user manager" >&2
        return 1
    fi
    export VELMORA_FB_SERVER=localhost
}

firebird_server_stop() {
    _velmora_fb_need_root firebird_server_stop || return 1
    unset VELMORA_FB_SERVER
    # Guardian first, or it would start the server again.
    start-stop-daemon --stop --quiet --oknodo --retry 10 --exec /usr/sbin/fbguard >/dev/null 2>&1
    start-stop-daemon --stop --quiet --oknodo --retry 15 --exec /usr/sbin/firebird >/dev/null 2>&1
    _velmora_fb_wait down
}

# A server that was already running may be one the run cannot trust: started
# before a package upgrade replaced the C library under it, an embedded
# engine opening a database waits on such a server's lock files for good.
# The tests always start their own.
firebird_server_fresh() {
    _velmora_fb_need_root firebird_server_fresh || return 1
    firebird_server_stop || return 1
    _velmora_fb_clear_lock_folder
    firebird_server_start
}

# The engines of one machine (the server and every embedded one) meet in
# shared memory mapped from Firebird's lock folder. A process killed inside
# the engine (a test past its time limit) can leave a mutex there locked, and
# every later attach then waits on it. With the server stopped and no process
# mapping those files, they are only leftovers, and Firebird makes them anew.
_velmora_fb_clear_lock_folder() {
    local folder=/tmp/firebird
    [ -d "$folder" ] || return 0
    if grep -qs -- "$folder/" /proc/[0-9]*/maps; then
        echo "firebird-server: $folder is still in use; its files are kept" >&2
        return 0
    fi
    find "$folder" -mindepth 1 -maxdepth 1 -type f -delete
}
