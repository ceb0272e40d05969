#!/bin/sh
# Signs a release for the updater.
#
#   tools/sign-update.sh key.pem public          prints the public key to build with
#                                                (cmake -DTALLIVO_UPDATE_PUBLIC_KEY=<it>)
#   tools/sign-update.sh key.pem description FILE
#                                                writes FILE.sig: the update description
#   tools/sign-update.sh key.pem component FILE [NAME]
#                                                writes FILE.sig for the component NAME
#                                                (default: FILE's base name), the name
#                                                the description's FILES line gives
#
# A new key: openssl genpkey -algorithm ed25519 -out key.pem  (keep it off the
# build machines; a build is given only its public half).
# A component's signature covers its name in UTF-8, one NUL byte and its content;
# the description's covers its bytes alone. Publish each FILE.sig beside FILE.
set -eu
[ $# -ge 2 ] || { sed -n '2,17p' "$0"; exit 2; }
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
    file=$3
    name=${4:-$(basename "$file")}
    message=$(mktemp)
    trap 'rm -f "$message"' EXIT
    { printf '%s\0' "$name"; cat "$file"; } > "$message"
    openssl pkeyutl -sign -rawin -inkey "$key" -in "$message" -out "$file.sig"
    ;;
*)
    sed -n '2,17p' "$0"
    exit 2
    ;;
esac
