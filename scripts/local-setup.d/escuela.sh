#!/usr/bin/env bash
# Local default installation: a sample school-management database and the
# ODBC data source "Escuela" on it, which the settings' defaults (driver QODBC,
# database "Escuela") reach. The data source lives with the installation, in
# <data-dir>/odbc.ini, which the run command gives the program it starts
# (ODBCINI); the user's own ODBC files are never touched. It is written again
# whenever it names another sample or driver (a moved installation, another
# checkout). The settings are left as they are. The sample is made again only
# when the scripts it was made from have changed since.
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

if odbcinst -q -d -n SQLite3 >/dev/null 2>&1; then
  driver="SQLite3"
elif [ -e /usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so ]; then
  driver=/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so
else
  echo "No SQLite ODBC driver installed: data source \"Escuela\" not written" >&2
  exit 0
fi

ini="$data/odbc.ini"
wanted="$(printf '; Written by the run command for this installation, and written again\n'
  printf '; whenever it names another sample or driver.\n'
  printf '[Escuela]\nDescription=Sample school-management database\nDriver=%s\nDatabase=%s\n' \
    "$driver" "$sample")"
if [ "$(cat "$ini" 2>/dev/null)" != "$wanted" ]; then
  tmp="$ini.tmp.$$"
  printf '%s\n' "$wanted" >"$tmp"
  mv -f "$tmp" "$ini"
  echo "ODBC data source \"Escuela\" on $sample written to $ini (settings: ${config})"
fi
