#!/usr/bin/env bash
# Checks the service unit with systemd-analyze verify: check-service-unit.sh UNIT PROGRAM.
# The copy that is checked names PROGRAM in ExecStart, since verify requires the program to exist.
set -euo pipefail
unit=$1
program=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
sed -E "s|^ExecStart=[^ ]+|ExecStart=$program|" "$unit" >"$dir/quarvelt-mailserver.service"
grep -q '^Type=notify$' "$dir/quarvelt-mailserver.service"
grep -q '^Restart=on-failure$' "$dir/quarvelt-mailserver.service"
grep -q '^WatchdogSec=' "$dir/quarvelt-mailserver.service"
grep -q '^User=quarvelt$' "$dir/quarvelt-mailserver.service"
out=$(SYSTEMD_LOG_LEVEL=warning systemd-analyze verify "$dir/quarvelt-mailserver.service" 2>&1) || {
  echo "$out"; exit 1; }
# verify reports some problems without failing; none may be about this unit.
if grep -i "quarvelt-mailserver.service" <<<"$out"; then exit 1; fi
echo "service unit verified"
