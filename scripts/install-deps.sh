#!/usr/bin/env bash
# Installs every Debian package the project builds, tests and runs with.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

packages=(
  # build, tests, benchmarks
  cmake g++ make pkg-config ccache libgtest-dev libgmock-dev libbenchmark-dev
  # libFuzzer targets
  clang libclang-rt-14-dev
  # mail and FTP transport, MIME
  libcurl4-openssl-dev libgmime-3.0-dev
  # the service: readiness and watchdog (sd_notify); the Debian package (cpack, dpkg-shlibdeps)
  libsystemd-dev dpkg-dev adduser
  # approval reply tokens (HMAC-SHA-256)
  libssl-dev
  # test servers started by the test harness on 127.0.0.1
  dovecot-imapd dovecot-pop3d dovecot-lmtpd python3-aiosmtpd python3-pyftpdlib openssl
  # the FTP test server's TLS (explicit FTPS)
  python3-openssl
  # independent DBF reader the interop tests compare against
  python3-dbf
  # the desktop back end (Qt 6 Widgets; its tests run on Qt's offscreen platform)
  qt6-base-dev
  # the desktop tests under a real X server as well (xvfb-run)
  xvfb xauth
  # spreadsheets (the report writer) and the independent reader its tests check them with
  libxlsxwriter-dev python3-openpyxl
  # the report engine's PDF files, read back in its tests (pdftotext, pdftoppm)
  poppler-utils
  # server mode: the tables on a database server (libpq), and the server the tests start
  libpq-dev postgresql
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
echo "install-deps: all packages present"
