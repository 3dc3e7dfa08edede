#!/usr/bin/env bash
# The demo: a demo hotel site, a mail sandbox on 127.0.0.1, a few messages queued in its
# outbox, and the notification server running headless until Ctrl+C, so that one sees the
# cycle send them. Expects a build in build/ (scripts/run.sh makes it).
# QUARVELT_DEMO_DIR chooses the folder (default build/demo); it is rebuilt on every run.
# QUARVELT_DEMO_PERIOD sets the cycle period in seconds (default 15).
# --server (or QUARVELT_DEMO_SERVER=1) runs the hotel in server mode: a PostgreSQL server is started
# on 127.0.0.1 in DIR/pg, the site's tables are moved onto it and ADS.DEF names it.
set -euo pipefail
use_server=${QUARVELT_DEMO_SERVER:-0}
[ "${1:-}" = "--server" ] && use_server=1
cd "$(dirname "$0")/.."
root=$PWD
demo=${QUARVELT_DEMO_DIR:-$root/build/demo}
period=${QUARVELT_DEMO_PERIOD:-15}
site=$demo/site
sandbox=$demo/mail
qvtable=$root/build/tools/qvtable/qvtable
queue=$root/build/tools/quarvelt-demo/quarvelt-demo
server=$root/build/src/startup/quarvelt-mailserver
servers_py=$root/tests/support/mail_servers.py
ftp_py=$root/tests/support/ftp_server.py
ftp_sandbox=$demo/ftp
pg_py=$root/tests/support/pg_server.py
pg_sandbox=$demo/pg

stop_sandbox() {
  /usr/bin/python3 "$servers_py" stop "$sandbox" >/dev/null 2>&1 || true
  /usr/bin/python3 "$ftp_py" stop "$ftp_sandbox" >/dev/null 2>&1 || true
  [ "$use_server" = 1 ] && /usr/bin/python3 "$pg_py" stop "$pg_sandbox" >/dev/null 2>&1 || true
}
trap stop_sandbox EXIT
# Ctrl+C reaches the server too; the script only has to outlive it and clean up.
trap 'echo; echo "demo: stopping"' INT TERM

echo "== mail sandbox on 127.0.0.1 ($sandbox)"
rm -rf "$site"
mkdir -p "$demo"
/usr/bin/python3 "$servers_py" start "$sandbox" >/dev/null
env_value() { sed -n "s/^$1=//p" "$sandbox/servers.env"; }
smtp_port=$(env_value SMTP_PLAIN_PORT)
pop3_port=$(env_value POP3_PORT)
imap_port=$(env_value IMAP_PORT)
password=$(env_value PASSWORD)
echo "== FTP sandbox on 127.0.0.1 ($ftp_sandbox)"
/usr/bin/python3 "$ftp_py" start "$ftp_sandbox" >/dev/null
ftp_value() { sed -n "s/^$1=//p" "$ftp_sandbox/ftp.env"; }
ftp_port=$(ftp_value FTP_PORT)
ftp_password=$(ftp_value FTP_PASSWORD)

echo "== demo hotel in $site"
"$qvtable" demo-site "$site" "$smtp_port" "$pop3_port"
# The Center reports on the business of NEGOCIO_H; the sandbox takes one password for every user.
"$qvtable" replace "$site/BASES/DEFMAIL.DBF" 1 NEGOCIO_H=HOTEL1 "AUTH_PASS=$password" "MAX_WAIT2=$period" >/dev/null
# The business's FTP server is the sandbox's plain FTP listener; the queued file goes up there.
"$qvtable" replace "$site/BASES/F_FRM.DBF" 1 "FTP_HOST=127.0.0.1:$ftp_port" "FTP_PASS=$ftp_password" \
  "FTP_URL=ftp://127.0.0.1:$ftp_port/reportes/" ACTIVO=1 >/dev/null
"$queue" "$site"
# The sandbox's POP3 offers TLS with a certificate of its own: the site trusts it.
printf '\n[Mail]\nCAFile=%s\n' "$(env_value CA_FILE)" >> "$site/QUARVELT-MAILSERVER.INI"
# The reply mailboxes log in with the sandbox's password too.
for row in 1 2; do
  "$qvtable" replace "$site/BASES/MAIL_P.DBF" $row "PASSWORD=$password" >/dev/null
done
# The manager asks the forecast mailbox for the occupancy forecast; the first cycle answers.
/usr/bin/python3 - "$smtp_port" <<'PY'
import smtplib, sys
from email.mime.text import MIMEText
mail = MIMEText("FORECAST\n", "plain", "utf-8")
mail["From"] = "Gerencia <gerencia@demo.test>"
mail["To"] = "pronostico@demo.test"
mail["Subject"] = "FORECAST"
with smtplib.SMTP("127.0.0.1", int(sys.argv[1]), timeout=10) as smtp:
    smtp.sendmail("gerencia@demo.test", ["pronostico@demo.test"], mail.as_string())
PY

if [ "$use_server" = 1 ]; then
  echo "== server mode: PostgreSQL on 127.0.0.1 ($pg_sandbox)"
  /usr/bin/python3 "$pg_py" start "$pg_sandbox" >/dev/null
  conninfo=$(sed -n 's/^PG_CONNINFO=//p' "$pg_sandbox/pg.env")
  "$qvtable" to-server "$site/BASES" "$conninfo" | tail -1
  # Line 1 of ADS.DEF is the connection string; its presence selects server mode.
  printf '%s\r\n' "$conninfo" >"$site/ADS.DEF"
  echo "   tables on the server: psql \"$conninfo\""
fi

cat <<INFO
== the Notification Center, headless; it runs a cycle at start and then every $period s
   While it runs, read the mail it sends:
     Maildir:  $sandbox/mail/<user>/Maildir/new/   (user = the address before @)
     IMAP:     127.0.0.1 port $imap_port, that user, password $password
     FTP:      the queued file arrives in $ftp_sandbox/ftp/hotel1/reportes/
   Ctrl+C stops the server and the sandbox.
INFO
status=0
# The program itself: its frame opens the Center through command 2984 and minimises itself.
"$server" --dir "$site" --headless || status=$?

echo
echo "== mail delivered (the Maildirs stay in $sandbox/mail/)"
for box in "$sandbox"/mail/*/Maildir; do
  [ -d "$box" ] || continue
  user=$(basename "$(dirname "$box")")
  count=$(find "$box/new" "$box/cur" -type f 2>/dev/null | wc -l)
  echo "   $user: $count message(s) in $box/new/"
done
echo "== files delivered by FTP"
find "$ftp_sandbox/ftp" -type f -printf '   %P (%s bytes)\n' 2>/dev/null || true
# 130 is the server stopped by Ctrl+C: the way the demo is meant to end.
[ "$status" -eq 130 ] && status=0
exit "$status"
