#!/usr/bin/python3
"""Soak run of the mail server against the real test mail servers. Not part of the default test
run (it takes about ten minutes); run it by hand after a build:

    /usr/bin/python3 tests/soak/soak.py [BUILD_DIR]

What it does: starts the mail sandbox (tests/support/mail_servers.py) and a demo site whose cycle
runs every 2 s, runs the built server headless on it, and while it runs
  - two other processes queue 300 rows each into the outbox (qvtable append, under the suite's
    locks), one row in sixty to an address the SMTP server refuses;
  - the SMTP server is stopped for 10 s and started again, twice;
  - another process locks the whole outbox table (the file lock of the suite's drivers) for 20 s,
    twice, at random moments.
At the end every row must be sent (ENVIADO 1) or, for the refused addresses, given up (ENVIADO 2);
no mailbox may hold two messages with different Message-IDs (a repeat must carry the same one);
refused addresses get nothing; and every table of the site verifies (qvtable verify).
Exit status 0 when all holds; the work folder is kept for a look when not.
"""

import fcntl
import imaplib
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else os.path.join(ROOT, "build")
QVTABLE = os.path.join(BUILD, "tools", "qvtable", "qvtable")
SERVER = os.path.join(BUILD, "src", "startup", "quarvelt-mailserver")
SANDBOX = os.path.join(ROOT, "tests", "support", "mail_servers.py")
PYTHON = "/usr/bin/python3"
ROWS_PER_WRITER = 300
REFUSED_EVERY = 60
FILE_LOCK_START = 0x77FFFFFF  # The suite's file lock and, just above it, the append lock.
FILE_LOCK_LENGTH = 0x08000000
TIME_LIMIT = 40 * 60

work = tempfile.mkdtemp(prefix="qv-soak-")
os.chmod(work, 0o755)  # Dovecot delivers as another user, who must reach the mailboxes below it.
mail_dir = os.path.join(work, "mail")
site = os.path.join(work, "site")
outbox = os.path.join(site, "BASES", "E_MSGS.DBF")
log = open(os.path.join(work, "events.log"), "w")
lock = threading.Lock()


def event(text):
    with lock:
        line = "%8.1f %s" % (time.monotonic() - started, text)
        print(line, flush=True)
        log.write(line + "\n")
        log.flush()


def qv(*args):
    return subprocess.run([QVTABLE, *args], cwd=site, check=True, capture_output=True, text=True).stdout


def read_env():
    values = {}
    with open(os.path.join(mail_dir, "servers.env")) as f:
        for line in f:
            key, _, value = line.strip().partition("=")
            values[key] = value
    return values


def outbox_rows():
    """{recno: {field: text}} of the outbox, read as the suite's other programs read it."""
    names = [line.split("\t")[1] for line in qv("info", outbox).splitlines() if re.match(r"^\d+\t", line)]
    rows = {}
    for line in qv("dump", outbox).splitlines():
        cells = line.split("\t")
        rows[int(cells[0])] = dict(zip(names, cells[2:]))
    return rows


def append_row(*fields):
    # qvtable append gives up when another program holds the append lock; a program of the suite
    # waits for it, so the writer tries again.
    while True:
        done = subprocess.run([QVTABLE, "append", outbox, *fields], cwd=site, capture_output=True, text=True)
        if done.returncode == 0:
            return
        if "lock" not in done.stderr:
            raise RuntimeError("qvtable append failed: " + done.stderr.strip())
        time.sleep(0.1)


def writer(number):
    for i in range(ROWS_PER_WRITER):
        refused = i % REFUSED_EVERY == REFUSED_EVERY - 1
        user = ("refuse-rcpt-soak-%d-%d" if refused else "soak-%d-%d") % (number, i)
        append_row( "FECHA=" + time.strftime("%Y-%m-%d"), "HORA=" + time.strftime("%H:%M:%S"),
           "NEGOCIO=HOTEL1", "TO_USER=%s@localhost" % user, "SUBJECT=Soak %d-%d" % (number, i),
           "BODY=Mensaje %d-%d" % (number, i), "LISTO=1")
        time.sleep(random.uniform(0.0, 0.2))
    event("writer %d queued %d rows" % (number, ROWS_PER_WRITER))


def smtp_outage(at, seconds):
    time.sleep(at)
    with open(os.path.join(mail_dir, "smtp.pid")) as f:
        pid = int(f.read().strip())
    os.kill(pid, signal.SIGTERM)
    event("SMTP server stopped")
    time.sleep(seconds)
    smtp = subprocess.Popen([PYTHON, SANDBOX, "smtp", mail_dir], stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    with open(os.path.join(mail_dir, "smtp.pid"), "w") as f:
        f.write(str(smtp.pid))
    event("SMTP server started again")


def table_lock(at, seconds):
    time.sleep(at)
    with open(outbox, "r+b") as f:
        fcntl.lockf(f.fileno(), fcntl.LOCK_EX, FILE_LOCK_LENGTH, FILE_LOCK_START, os.SEEK_SET)
        event("outbox locked by another process")
        time.sleep(seconds)
        fcntl.lockf(f.fileno(), fcntl.LOCK_UN, FILE_LOCK_LENGTH, FILE_LOCK_START, os.SEEK_SET)
    event("outbox unlocked")


def unverified_tables():
    """The tables of the site that do not verify; a table without an index must at least read."""
    problems = []
    bases = os.path.join(site, "BASES")
    names = os.listdir(bases)
    for name in sorted(names):
        stem, extension = os.path.splitext(name)
        if extension.upper() != ".DBF":
            continue
        has_index = any(other.upper() == stem.upper() + ".CDX" for other in names)
        check = subprocess.run([QVTABLE, "verify" if has_index else "info", os.path.join(bases, name)],
                               capture_output=True, text=True)
        if check.returncode != 0:
            problems.append("%s does not verify: %s" % (name, (check.stdout + check.stderr).strip()))
    return problems


def message_ids(env, user):
    box = imaplib.IMAP4("127.0.0.1", int(env["IMAP_PORT"]))
    box.login(user, env["PASSWORD"])
    box.select("INBOX", readonly=True)
    _, data = box.search(None, "ALL")
    ids = []
    for number in data[0].split():
        _, parts = box.fetch(number, "(BODY.PEEK[HEADER.FIELDS (MESSAGE-ID)])")
        header = parts[0][1].decode("ascii", "replace")
        ids.append(header.split(":", 1)[1].strip() if ":" in header else "")
    box.logout()
    return ids


started = time.monotonic()
# SIGTERM ends the run through the clean-up below, like Ctrl+C.
signal.signal(signal.SIGTERM, lambda *_: (_ for _ in ()).throw(KeyboardInterrupt()))
server = None
ok = False
try:
    subprocess.run([PYTHON, SANDBOX, "start", mail_dir], check=True, stdout=subprocess.DEVNULL)
    env = read_env()
    subprocess.run([QVTABLE, "demo-site", site, env["SMTP_PLAIN_PORT"], env["POP3_PORT"]], check=True,
                   stdout=subprocess.DEVNULL)
    qv("replace", os.path.join(site, "BASES", "DEFMAIL.DBF"), "1", "AUTH_PASS=" + env["PASSWORD"], "MAX_WAIT2=2")
    for recno in outbox_rows():  # The demo's own rows are not part of the count.
        qv("replace", outbox, str(recno), "ENVIADO=1")
    demo_rows = set(outbox_rows())

    server_log = open(os.path.join(work, "server.log"), "w")
    server = subprocess.Popen([SERVER, "--dir", site, "--headless"], stdin=subprocess.DEVNULL,
                              stdout=server_log, stderr=subprocess.STDOUT)
    event("server started, pid %d" % server.pid)
    chaos = [threading.Thread(target=writer, args=(n,), daemon=True) for n in (1, 2)]
    chaos += [threading.Thread(target=smtp_outage, args=(at, 10), daemon=True) for at in (25, 75)]
    # Two windows that cannot overlap: locks of one process do not exclude each other.
    chaos += [threading.Thread(target=table_lock, args=(random.uniform(low, low + 40), 20), daemon=True)
              for low in (10, 90)]
    for thread in chaos:
        thread.start()
    for thread in chaos:
        thread.join()

    while True:
        rows = {r: v for r, v in outbox_rows().items() if r not in demo_rows}
        waiting = sum(1 for v in rows.values() if v["ENVIADO"].strip() in ("", "0"))
        if waiting == 0:
            break
        if time.monotonic() - started > TIME_LIMIT:
            raise SystemExit("rows still waiting after the time limit: %d" % waiting)
        if server.poll() is not None:
            raise SystemExit("the server ended with status %d" % server.returncode)
        time.sleep(5)
    event("every row settled")
    server.send_signal(signal.SIGTERM)
    server.wait(timeout=30)
    event("server ended with status %d" % server.returncode)

    problems = []
    if len(rows) != 2 * ROWS_PER_WRITER:
        problems.append("%d rows queued, %d expected" % (len(rows), 2 * ROWS_PER_WRITER))
    for recno, row in sorted(rows.items()):
        user = row["TO_USER"].strip().split("@")[0]
        expected = "2" if user.startswith("refuse-rcpt") else "1"
        if row["ENVIADO"].strip() != expected:
            problems.append("row %d (%s): ENVIADO %s, expected %s" % (recno, user, row["ENVIADO"], expected))
            continue
        ids = message_ids(env, user)
        if expected == "1" and not ids:
            problems.append("row %d (%s): marked sent, but its mailbox is empty" % (recno, user))
        if expected == "2" and ids:
            problems.append("row %d (%s): given up, but delivered" % (recno, user))
        if len(set(ids)) > 1:
            problems.append("row %d (%s): delivered %d times with different Message-IDs" % (recno, user, len(ids)))
        elif len(ids) > 1:
            event("row %d delivered %d times under one Message-ID" % (recno, len(ids)))
    problems += unverified_tables()
    for problem in problems:
        event("PROBLEM: " + problem)
    ok = not problems and server.returncode == 0
    event("soak run %s" % ("passed" if ok else "FAILED"))
finally:
    if server and server.poll() is None:
        server.kill()
    subprocess.run([PYTHON, SANDBOX, "stop", mail_dir], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    if ok:
        shutil.rmtree(work, ignore_errors=True)
    else:
        print("work folder kept: " + work)
sys.exit(0 if ok else 1)
