#!/usr/bin/env bash
# Installs every Debian package needed to build, run and test Tolvaner.
# Idempotent: only what is missing is installed.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-odbc
  qt6-translations-l10n libgl-dev
  libsqlcipher-dev sqlcipher libssl-dev
  libssh-dev libzip-dev zlib1g-dev
  fonts-liberation
  unixodbc unixodbc-dev libsqliteodbc sqlite3
  openssh-server openssh-client
  zip unzip poppler-utils xvfb xauth x11-utils
  procps
  cups cups-client printer-driver-cups-pdf libqt6printsupport6
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
