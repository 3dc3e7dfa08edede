#!/usr/bin/python3
"""Local FTP servers on 127.0.0.1 for the file-delivery tests and the demo's sandbox.

    ftp_server.py start DIR   creates DIR, starts everything on free ports, writes
                              DIR/ftp.env and prints it
    ftp_server.py stop DIR    stops what `start DIR` started
    ftp_server.py serve DIR   (internal) runs the servers in the foreground

Listeners:
  FTP_PORT         plain FTP only: no AUTH TLS is offered
  FTPS_PORT        explicit FTPS offered (AUTH TLS) but not required
  FTPS_REQ_PORT    explicit FTPS required on control and data connections
  FTP_SILENT_PORT  accepts connections and never says a word (not even the greeting)

Every user name logs in with the one password; each user's files land in DIR/ftp/<user>/,
so tests running side by side never see each other's files. Users whose name starts with
"dropper" get their connection cut after 64 KB of an upload; users starting with "mute"
are logged in and then never answered again. Every finished upload adds a line to
DIR/uploads.log: "<user> <path> tls=<0|1>", tls=1 when both the control and the data
connection were encrypted.

A certificate for 127.0.0.1/localhost is made at start (DIR/cert.pem).
Run it with Debian's /usr/bin/python3: pyftpdlib comes from a Debian package.
"""

import os
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import server_tools  # noqa: E402
from server_tools import free_ports, wait_for_port  # noqa: E402

PASSWORD = "Ftp-Secreto-1"
PORTS = ("FTP_PORT", "FTPS_PORT", "FTPS_REQ_PORT", "FTP_SILENT_PORT")
DROP_AFTER = 64 * 1024


def read_env(folder):
    return server_tools.read_env(os.path.join(folder, "ftp.env"))


def make_certificate(folder):
    server_tools.make_certificate(folder)
    # pyftpdlib's TLS handler wants key and certificate in one file.
    with open(os.path.join(folder, "both.pem"), "w") as both:
        for name in ("cert.pem", "key.pem"):
            with open(os.path.join(folder, name)) as part:
                both.write(part.read())


def start(folder):
    folder = os.path.abspath(folder)
    os.makedirs(folder, exist_ok=True)
    stop(folder, quiet=True)
    os.makedirs(os.path.join(folder, "ftp"), exist_ok=True)
    if os.path.exists(os.path.join(folder, "uploads.log")):
        os.remove(os.path.join(folder, "uploads.log"))
    ports = dict(zip(PORTS, free_ports(len(PORTS))))
    make_certificate(folder)
    env = dict(ports)
    env.update({
        "FTP_HOST": "127.0.0.1",
        "FTP_PASSWORD": PASSWORD,
        "FTP_ROOT": os.path.join(folder, "ftp"),
        "FTP_CA_FILE": os.path.join(folder, "cert.pem"),
        "FTP_UPLOAD_LOG": os.path.join(folder, "uploads.log"),
    })
    with open(os.path.join(folder, "ftp.env"), "w") as f:
        for key, value in env.items():
            f.write(f"{key}={value}\n")
    with open(os.path.join(folder, "ftp.log"), "w") as log:
        server = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", folder],
                                  stdin=subprocess.DEVNULL, stdout=log, stderr=log,
                                  start_new_session=True)
    with open(os.path.join(folder, "ftp.pid"), "w") as f:
        f.write(str(server.pid))
    for name in PORTS:
        if not wait_for_port(ports[name]):
            stop(folder, quiet=True)
            sys.exit(f"ftp_server: {name} {ports[name]} did not open; see {folder}/ftp.log")
    with open(os.path.join(folder, "ftp.env")) as f:
        sys.stdout.write(f.read())


def stop(folder, quiet=False):
    folder = os.path.abspath(folder)
    pid_file = os.path.join(folder, "ftp.pid")
    try:
        with open(pid_file) as f:
            pid = int(f.read().strip())
    except (OSError, ValueError):
        pid = None
    if pid:
        try:
            os.kill(pid, signal.SIGTERM)
            deadline = time.monotonic() + 10
            while time.monotonic() < deadline:
                os.kill(pid, 0)
                time.sleep(0.05)
        except ProcessLookupError:
            pass
        try:
            os.remove(pid_file)
        except OSError:
            pass
    if not quiet:
        print(f"ftp_server: stopped {folder}")


def serve(folder):
    import threading
    from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, TLS_DTPHandler, TLS_FTPHandler
    from pyftpdlib.ioloop import IOLoop
    from pyftpdlib.servers import FTPServer

    env = read_env(folder)
    root = env["FTP_ROOT"]
    upload_log = env["FTP_UPLOAD_LOG"]
    log_lock = threading.Lock()

    class AnyUser(DummyAuthorizer):
        """Every user name with the one password; a home folder of its own."""

        def validate_authentication(self, username, password, handler):
            if password != PASSWORD or not username or "/" in username or username.startswith("."):
                raise AuthenticationFailed("Authentication failed.")
            home = os.path.join(root, username)
            # Made again at every login: a test or benchmark may have emptied the server meanwhile.
            os.makedirs(home, exist_ok=True)
            if not self.has_user(username):
                self.add_user(username, PASSWORD, home, perm="elradfmwMT")

    authorizer = AnyUser()

    class Behaviour:
        """What the test users ask for: cut uploads, silence, and the upload log."""

        def pre_process_command(self, line, cmd, arg):
            if self.authenticated and self.username.startswith("mute"):
                return  # Logged in, then never answered again.
            super().pre_process_command(line, cmd, arg)

        def on_file_received(self, file):
            tls = int(bool(getattr(self, "_ssl_established", False)) and
                      bool(getattr(self, "_prot", False)))
            with log_lock, open(upload_log, "a") as log:
                log.write(f"{self.username} {os.path.relpath(file, root)} tls={tls}\n")

    def cutting(dtp_base):
        class Cutting(dtp_base):
            def handle_read(self):
                super().handle_read()
                cmd = self.cmd_channel
                if cmd.username and cmd.username.startswith("dropper") and self.tot_bytes_received > DROP_AFTER:
                    self.close()
                    cmd.close()

            handle_read_event = handle_read  # The loop calls this name.

        return Cutting

    class TlsDtp(cutting(TLS_DTPHandler)):
        # Debian's pyftpdlib stops reading a data connection while its TLS handshake is
        # still going, and every FTPS transfer then fails; keep it readable meanwhile.
        def readable(self):
            return True if self._ssl_accepting else super().readable()

    class Plain(Behaviour, FTPHandler):
        dtp_handler = cutting(FTPHandler.dtp_handler)

    class Tls(Behaviour, TLS_FTPHandler):
        dtp_handler = TlsDtp
        certfile = os.path.join(folder, "both.pem")

    class TlsRequired(Tls):
        tls_control_required = True
        tls_data_required = True

    ioloop = IOLoop()
    servers = []
    for handler, port in ((Plain, env["FTP_PORT"]), (Tls, env["FTPS_PORT"]),
                          (TlsRequired, env["FTPS_REQ_PORT"])):
        handler.authorizer = authorizer
        handler.passive_ports = None
        handler.banner = "QUARVELT test FTP server ready."
        # A refused login answers at once, so that tests of it need no long time-out.
        handler.auth_failed_timeout = 0
        servers.append(FTPServer(("127.0.0.1", int(port)), handler, ioloop=ioloop))

    # The silent listener: connections are accepted by the kernel's backlog and never read.
    silent = socket.socket()
    silent.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    silent.bind(("127.0.0.1", int(env["FTP_SILENT_PORT"])))
    silent.listen(64)

    stopping = []
    signal.signal(signal.SIGTERM, lambda *_: stopping.append(1))
    signal.signal(signal.SIGINT, lambda *_: stopping.append(1))
    while not stopping:
        ioloop.loop(timeout=0.2, blocking=False)
    for s in servers:
        s.close_all()
    silent.close()


def main(argv):
    if len(argv) != 3 or argv[1] not in ("start", "stop", "serve"):
        sys.exit("usage: ftp_server.py start|stop DIR")
    if argv[1] == "start":
        start(argv[2])
    elif argv[1] == "stop":
        stop(argv[2])
    else:
        serve(argv[2])


if __name__ == "__main__":
    main(sys.argv)
