#!/bin/sh
# A private Firebird server for the tests, apart from the machine's own one:
#   tools/fb-test-server.sh start PORT DIR   starts it and prints the lines to export
#                                            (exit 3: the port is in use)
#   tools/fb-test-server.sh stop DIR         stops it
# Debian's engine (/usr/sbin/firebird, package firebird3.0-server) runs as a
# process of its own on 127.0.0.1:PORT, with everything in DIR: its own root
# folder (firebird.conf, databases.conf; the engine's plugins, character sets and
# messages linked in), its own lock folder (FIREBIRD_LOCK) and its own security
# database, which holds the tests' user, allowed to create databases. The
# machine's own server, its configuration and its security database
# (/var/lib/firebird/3.0/system/security3.fdb) are not touched. The books of the
# tests go under DIR/books; DIR/server.pid holds the server's process id. The
# server listens on 127.0.0.1 alone: no other machine reaches it.
set -eu
ENGINE_ROOT=/usr/lib/x86_64-linux-gnu/firebird/3.0
SERVER=/usr/sbin/firebird
ISQL=isql-fb
TEST_USER=TALLIVO_TEST
TEST_PASSWORD=tlvtest1

usage() {
    echo "usage: $0 start PORT DIR | stop DIR" >&2
    exit 2
}

# Something answers a client on the port: the tests' user asks for a database
# that is not there, and is refused with more than "Unable to complete network
# request" only when a server answers.
answers() {
    out=$(echo "quit;" | "$ISQL" -q -user "$TEST_USER" -password "$TEST_PASSWORD" \
        "127.0.0.1/$1:$2/books/probe.fdb" 2>&1) || true
    [ -n "$out" ] && ! echo "$out" | grep -q "Unable to complete network request"
}

start() {
    port=$1
    dir=$(mkdir -p "$2" && cd "$2" && pwd)
    if [ ! -x "$SERVER" ]; then
        echo "fb-test-server: $SERVER is missing (package firebird3.0-server)" >&2
        exit 1
    fi
    if [ -f "$dir/server.pid" ] && kill -0 "$(cat "$dir/server.pid")" 2>/dev/null; then
        echo "fb-test-server: a server already runs from $dir" >&2
        exit 1
    fi
    rm -rf "$dir/root" "$dir/lock" "$dir/books" "$dir/security.fdb"
    mkdir -p "$dir/root/intl" "$dir/lock" "$dir/books"
    chmod 0700 "$dir/lock"
    for f in plugins lib UDF firebird.msg plugins.conf; do
        if [ -e "$ENGINE_ROOT/$f" ]; then ln -s "$ENGINE_ROOT/$f" "$dir/root/$f"; fi
    done
    # The character sets' module is looked for under the root folder and, when
    # reached through a link, found under another name and refused: a copy.
    cp "$ENGINE_ROOT/intl/libfbintl.so" "$dir/root/intl/"
    cat >"$dir/root/firebird.conf" <<EOF
# The tests' private server (tools/fb-test-server.sh)
RemoteBindAddress = 127.0.0.1
RemoteServicePort = $port
SecurityDatabase = $dir/security.fdb
ServerMode = Super
UdfAccess = None
AuthServer = Srp
UserManager = Srp
WireCrypt = Enabled
EOF
    cat >"$dir/root/databases.conf" <<EOF
# The tests' private server (tools/fb-test-server.sh)
security.db = $dir/security.fdb
{
    RemoteAccess = false
}
EOF
    export FIREBIRD="$dir/root" FIREBIRD_LOCK="$dir/lock"
    # The security database, made and given the tests' user through an embedded
    # attachment of its own (no server is asked): a database of its own serves as
    # its own security database, and Srp keeps its users in it.
    "$ISQL" -q >"$dir/setup.log" 2>&1 <<EOF
create database '$dir/security.fdb' user SYSDBA;
create user $TEST_USER password '$TEST_PASSWORD' using plugin Srp;
grant create database to user $TEST_USER;
commit;
EOF
    users=$("$ISQL" -q -user SYSDBA "$dir/security.fdb" 2>&1 <<EOF
set list on;
select sec\$user_name from sec\$users;
EOF
    ) || true
    if ! echo "$users" | grep -q "$TEST_USER"; then
        echo "$users" >>"$dir/setup.log"
        echo "fb-test-server: the security database could not be made:" >&2
        cat "$dir/setup.log" >&2
        exit 1
    fi
    # A port that answers already is another's (the engine started on it would
    # keep running without listening).
    if answers "$port" "$dir"; then
        echo "fb-test-server: port $port is in use" >&2
        exit 3
    fi
    # The port comes from firebird.conf: a port given with "-p" would have the
    # engine listen on every interface, whatever RemoteBindAddress says.
    "$SERVER" >"$dir/server.log" 2>&1 &
    echo $! >"$dir/server.pid"
    tries=0
    until answers "$port" "$dir"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$(cat "$dir/server.pid")" 2>/dev/null; then
            echo "fb-test-server: the server on port $port does not answer after 10 s:" >&2
            cat "$dir/server.log" >&2
            stop "$dir"
            exit 1
        fi
        sleep 0.1
    done
    echo "export TALLIVO_TEST_FB_SERVER=127.0.0.1/$port"
    echo "export TALLIVO_TEST_FB_USER=$TEST_USER"
    echo "export TALLIVO_TEST_FB_PASSWORD=$TEST_PASSWORD"
    echo "export TALLIVO_TEST_FB_DIR=$dir/books"
}

stop() {
    dir=$1
    [ -f "$dir/server.pid" ] || return 0
    pid=$(cat "$dir/server.pid")
    if kill "$pid" 2>/dev/null; then
        tries=0
        while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 100 ]; do
            tries=$((tries + 1))
            sleep 0.1
        done
        kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$dir/server.pid"
}

case "${1:-}" in
start)
    [ $# -eq 3 ] || usage
    start "$2" "$3"
    ;;
stop)
    [ $# -eq 2 ] || usage
    stop "$2"
    ;;
*) usage ;;
esac
