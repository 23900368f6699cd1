#!/usr/bin/env bash
# Installs what is missing, builds, prepares the local default installation
# (settings file with generated secrets, the delivered database) and starts
# Tolvaner. An existing settings file or database is never overwritten.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
bash "$here/scripts/build.sh" Tolvaner interno tolvaner-makedb

config="${TOLVANER_CONFIG:-${XDG_CONFIG_HOME:-$HOME/.config}/tolvaner/tolvaner.ini}"
export TOLVANER_CONFIG="$config"
data="${XDG_DATA_HOME:-$HOME/.local/share}/tolvaner"
install_dir="$data/tolvadir"
staging_dir="$data/Trasvadel"

# $1 random lower-case letters. No reader of the random bytes is cut off
# early: under pipefail a killed tr would end the script (status 141).
secret() {
  local letters=""
  while [ "${#letters}" -lt "$1" ]; do
    letters+="$(head -c 512 /dev/urandom | LC_ALL=C tr -dc 'a-z')" || return
  done
  printf '%s' "${letters:0:$1}"
}

if [ ! -f "$config" ]; then
  mkdir -p "$(dirname "$config")"
  # Readable by its owner only from the moment it exists; the narrow mask
  # ends with the subshell, so the program keeps the user's own.
  (
    umask 077
    cat >"$config" <<INI
[paths]
install=$install_dir
staging=$staging_dir

[database]
key=$(secret 18)

[archive]
password=$(secret 16)

[sftp]
host=127.0.0.1
port=22
user=tolvaner
password=$(secret 16)
timeout=15
INI
  )
  chmod 600 "$config"
  echo "Settings written to $config"
fi

if [ -x "$here/scripts/local-setup.d/escuela.sh" ]; then
  bash "$here/scripts/local-setup.d/escuela.sh" "$config" "$data"
  # The sample's data source is the installation's own, never the user's.
  export ODBCINI="$data/odbc.ini"
fi

mkdir -p "$install_dir"
if [ ! -f "$install_dir/tolvdb.ABS" ]; then
  "$here/build/tools/tolvaner-makedb" "$install_dir/tolvdb.ABS"
  echo "Delivered database written to $install_dir/tolvdb.ABS"
fi

exec "$here/build/bin/Tolvaner" "$@"
