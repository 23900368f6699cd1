#!/usr/bin/env bash
# Local default installation: a sample school-management database and the
# user's ODBC data source "Escuela" on it, which the settings' defaults
# (driver QODBC, database "Escuela") reach. An existing data source is never
# overwritten, and the settings are left as they are. The sample is made
# again only when the scripts it was made from have changed since.
#   escuela.sh <config-file> <data-dir>
set -euo pipefail
config="$1"
data="$2"
here="$(cd "$(dirname "$0")/../.." && pwd)"
fixtures="$here/tests/fixtures/escuela"
sample="$data/escuela/escuela.sqlite"
made_from="$sample.source"

source_sum="$(cat "$fixtures/schema.sql" "$fixtures/sample.sql" | sha256sum | cut -d' ' -f1)"
if [ ! -e "$sample" ] || [ "$(cat "$made_from" 2>/dev/null)" != "$source_sum" ]; then
  mkdir -p "$(dirname "$sample")"
  tmp="$sample.tmp.$$"
  rm -f "$tmp"
  cat "$fixtures/schema.sql" "$fixtures/sample.sql" | sqlite3 "$tmp"
  mv -f "$tmp" "$sample"
  echo "$source_sum" >"$made_from"
  echo "Sample school-management database written to $sample"
fi

if odbcinst -q -s -n Escuela >/dev/null 2>&1; then
  exit 0  # a data source "Escuela" exists already: it is the user's
fi

if odbcinst -q -d -n SQLite3 >/dev/null 2>&1; then
  driver="SQLite3"
elif [ -e /usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so ]; then
  driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so
else
  echo "No SQLite ODBC driver installed: data source \"Escuela\" not written" >&2
  exit 0
fi

# The user's file as unixODBC itself finds it (ODBCINI, else the account's home).
ini="$(odbcinst -j 2>/dev/null | sed -n 's/^USER DATA SOURCES\.*: *//p')"
ini="${ini:-${ODBCINI:-$HOME/.odbc.ini}}"
{
  [ -s "$ini" ] && echo
  printf '[Escuela]\nDescription=Sample school-management database\nDriver=%s\nDatabase=%s\n' \
    "$driver" "$sample"
} >>"$ini"
echo "ODBC data source \"Escuela\" written to $ini (settings: ${config})"
