#!/usr/bin/python3
"""A PostgreSQL server on 127.0.0.1 for the server-mode tests and the demo.

    pg_server.py start DIR   makes a cluster in DIR/data, starts it on a free port, creates
                             the database "quarvelt", writes DIR/pg.env and prints it
    pg_server.py stop DIR    stops what `start DIR` started

pg.env holds PG_PORT, PG_SOCKET_DIR and PG_CONNINFO (a libpq connection string for the
database). The cluster trusts local connections and writes without fsync: it lives only as
long as the tests. As root, the cluster belongs to "nobody", because initdb refuses root.
"""

import glob
import os
import pwd
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_tools  # noqa: E402
from server_tools import free_ports, wait_for_port  # noqa: E402

DATABASE = "quarvelt"


def bin_dir():
    found = sorted(glob.glob("/usr/lib/postgresql/*/bin/pg_ctl"))
    if not found:
        raise SystemExit("pg_server: PostgreSQL is not installed (scripts/install-deps.sh)")
    return os.path.dirname(found[-1])


def as_owner(command):
    """Runs `command` as the cluster's owner: nobody when we are root."""
    if os.geteuid() != 0:
        return command
    return ["runuser", "-u", "nobody", "--"] + command


def chown_to_owner(path):
    if os.geteuid() == 0:
        user = pwd.getpwnam("nobody")
        os.chown(path, user.pw_uid, user.pw_gid)


def run(command, log):
    with open(log, "a") as out:
        subprocess.run(as_owner(command), check=True, stdin=subprocess.DEVNULL, stdout=out,
                       stderr=subprocess.STDOUT)


def start(folder):
    folder = os.path.abspath(folder)
    stop(folder, quiet=True)
    os.makedirs(folder, exist_ok=True)
    # The owner must be able to reach the folder (a temporary folder of root's may be closed).
    os.chmod(folder, 0o755)
    data = os.path.join(folder, "data")
    sockets = os.path.join(folder, "run")
    log = os.path.join(folder, "postgres.log")
    shutil.rmtree(data, ignore_errors=True)
    for path in (data, sockets):
        os.makedirs(path, exist_ok=True)
        chown_to_owner(path)
    open(log, "w").close()
    chown_to_owner(log)
    tools = bin_dir()
    run([os.path.join(tools, "initdb"), "-D", data, "-U", "postgres", "-A", "trust", "-E", "UTF8",
         "--locale=C.UTF-8", "--no-sync"], log)
    port = free_ports(1)[0]
    options = (f"-c listen_addresses=127.0.0.1 -p {port} -k {sockets} -c fsync=off "
               "-c synchronous_commit=off -c full_page_writes=off -c max_connections=50")
    run([os.path.join(tools, "pg_ctl"), "-D", data, "-l", log, "-w", "-o", options, "start"], log)
    if not wait_for_port(port):
        raise SystemExit("pg_server: the server did not start; see " + log)
    run([os.path.join(tools, "createdb"), "-h", "127.0.0.1", "-p", str(port), "-U", "postgres",
         DATABASE], log)
    conninfo = f"host=127.0.0.1 port={port} dbname={DATABASE} user=postgres connect_timeout=5"
    with open(os.path.join(folder, "pg.env"), "w") as env:
        env.write(f"PG_PORT={port}\nPG_SOCKET_DIR={sockets}\nPG_CONNINFO={conninfo}\n")
    with open(os.path.join(folder, "pg.env")) as env:
        print(env.read(), end="")


def stop(folder, quiet=False):
    folder = os.path.abspath(folder)
    data = os.path.join(folder, "data")
    if not os.path.exists(os.path.join(data, "postmaster.pid")):
        if not quiet:
            print("pg_server: not running")
        return
    subprocess.run(as_owner([os.path.join(bin_dir(), "pg_ctl"), "-D", data, "-m", "fast", "-w", "stop"]),
                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        os.remove(os.path.join(folder, "pg.env"))
    except FileNotFoundError:
        pass


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        raise SystemExit(__doc__)
    if sys.argv[1] == "start":
        start(sys.argv[2])
    else:
        stop(sys.argv[2])


if __name__ == "__main__":
    main()
