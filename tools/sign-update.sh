#!/bin/sh
# Signs a release for the updater.
#
#   tools/sign-update.sh key.pem public          prints the public key to build with
#                                                (cmake -DTALLIVO_UPDATE_PUBLIC_KEY=<it>)
#   tools/sign-update.sh key.pem description FILE
#                                                writes FILE.sig: the update description
#   tools/sign-update.sh key.pem component FILE VERSION [NAME]
#                                                writes FILE.sig for the component NAME
#                                                (default: FILE's base name) at VERSION
#                                                (four numbers: 10.0.0.52), the name and
#                                                version the description's FILES line gives
#
# A new key: openssl genpkey -algorithm ed25519 -out key.pem  (keep it off the
# build machines; a build is given only its public half).
# A component's signature covers its name in UTF-8, one NUL byte, its version,
# one NUL byte and its content; the description's covers its bytes alone.
# Publish each FILE.sig beside FILE.
set -eu
usage() { sed -n '2,18p' "$0"; exit 2; }
[ $# -ge 2 ] || usage
key=$1
what=$2
case "$what" in
public)
    openssl pkey -in "$key" -pubout -outform DER | tail -c 32 | base64
    ;;
description)
    file=$3
    openssl pkeyutl -sign -rawin -inkey "$key" -in "$file" -out "$file.sig"
    ;;
component)
    [ $# -ge 4 ] || usage
    file=$3
    name=${5:-$(basename "$file")}
    # the version as the updater reads it: four whole numbers, without leading zeros
    echo "$4" | grep -Eq '^[0-9]+\.[0-9]+\.[0-9]+\.[0-9]+$' || {
        echo "sign-update.sh: the version must be four numbers joined by dots: $4" >&2
        exit 2
    }
    version=$(echo "$4" | awk -F. '{ printf "%d.%d.%d.%d", $1, $2, $3, $4 }')
    message=$(mktemp)
    trap 'rm -f "$message"' EXIT
    { printf '%s\0%s\0' "$name" "$version"; cat "$file"; } > "$message"
    openssl pkeyutl -sign -rawin -inkey "$key" -in "$message" -out "$file.sig"
    ;;
*)
    usage
    ;;
esac
