#!/usr/bin/env bash
# Builds the Debian package from a configured and built folder (cpack) and checks it the way a new
# machine would meet it: unpacked into a scratch root, the installed programs run from another
# folder with no environment variable, find their resources and catalogue under share/quarvelt/,
# make a site and run a cycle on it.   Usage: check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
cd "$build"
rm -f quarvelt-mailserver_*.deb
if ! cpack -G DEB >cpack.log 2>&1; then tail -n 40 cpack.log; exit 1; fi
deb=$(ls "$build"/quarvelt-mailserver_*.deb)
echo "package: $(basename "$deb")"
dpkg-deb --field "$deb" Depends >"$build/package-depends.txt"
grep -q adduser "$build/package-depends.txt" || { echo "the package does not depend on adduser"; exit 1; }
dpkg-deb --contents "$deb" >"$build/package-contents.txt"
for path in ./usr/bin/quarvelt-mailserver ./usr/bin/qvtable ./usr/share/quarvelt/resources/frame.rc \
            ./usr/share/quarvelt/resources/schema/E_MSGS.tbl ./usr/lib/systemd/system/quarvelt-mailserver.service \
            ./etc/default/quarvelt-mailserver; do
  grep -q " $path\$" "$build/package-contents.txt" || { echo "missing from the package: $path"; exit 1; }
done

root=$(mktemp -d)
server=""
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
  rm -rf "$root"
}
trap cleanup EXIT
dpkg -x "$deb" "$root"
cd /
clean_env=(env -i PATH=/usr/bin:/bin HOME="$root/home")
"${clean_env[@]}" "$root/usr/bin/quarvelt-mailserver" --version | grep -q '^quarvelt-mailserver '
"${clean_env[@]}" "$root/usr/bin/qvtable" init-site "$root/empty-site" >/dev/null
find "$root/empty-site/BASES" -maxdepth 1 -iname e_msgs.dbf | grep -q .
"${clean_env[@]}" "$root/usr/bin/qvtable" demo-site "$root/site" >/dev/null
# One cycle on the demo site (its mail server is absent: the cycle runs and counts the failure).
"${clean_env[@]}" "$root/usr/bin/quarvelt-mailserver" --dir "$root/site" --headless 2>"$root/server.log" &
server=$!
for _ in $(seq 1 100); do
  [ -f "$root/site/HBEAT/MAILSERV.HEALTH" ] && break
  sleep 0.2
done
"${clean_env[@]}" "$root/usr/bin/quarvelt-mailserver" --status --dir "$root/site" || {
  cat "$root/server.log"; exit 1; }
kill -TERM "$server"
wait "$server" || { echo "the installed server did not end cleanly"; cat "$root/server.log"; exit 1; }
server=""
echo "package checked: installed programs run from / with no environment variable"
