"""An SMTP server for tests on loopback, on aiosmtpd.

    smtpd.py OUT_DIR CERT KEY

Three listeners: implicit TLS, STARTTLS required, and plain. All want a
sign-in (PLAIN or LOGIN) as "jana" with the password "heslo" (535 else,
530 before it). A recipient starting with "reject" gets 550, one starting
with "busy" 451; a message to one starting with "drop" loses its
connection before DATA is answered. A recipient starting with "switch" is
answered as the file "answer" beside OUT_DIR says, when it is there: its
first line, taken off the file while more lines follow (so "451 ...",
then "554 ..." answers the first attempt with the one and every later one
with the other); every attempt for such a recipient is logged to
"answer.log" beside it. A line that starts with "DATA " takes the recipient
and gives the rest of the line as the answer to the message itself, so that
the server has seen the message it refuses ("DATA silent": it takes the
whole message and never answers it, until the client gives up and closes
the connection); every message offered to such
a recipient is logged to "answer.ids" beside the log, as the recipient and
the message's Message-ID on a line. Each accepted message is written to OUT_DIR as NNN.eml,
its envelope beside it as NNN.env (the sender, then one recipient a line).
Prints "ready TLS_PORT STARTTLS_PORT PLAIN_PORT" once every listener
answers, then serves until killed.
"""
import asyncio
import email
import os
import socket
import ssl
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

out, cert, key = sys.argv[1:4]


def switched(address):
    control = os.path.join(os.path.dirname(os.path.abspath(out)), "answer")
    with open(control + ".log", "a") as f:
        f.write(address + "\n")
    try:
        with open(control) as f:
            lines = [l for l in f.read().splitlines() if l]
    except FileNotFoundError:
        return None
    if not lines:
        return None
    if len(lines) > 1:
        with open(control + ".tmp", "w") as f:
            f.write("\n".join(lines[1:]) + "\n")
        os.rename(control + ".tmp", control)
    return lines[0]


def offered(envelope):
    """Logs the Message-ID of a message offered to switched recipients."""
    control = os.path.join(os.path.dirname(os.path.abspath(out)), "answer")
    message_id = email.message_from_bytes(envelope.original_content).get("Message-ID") or ""
    with open(control + ".ids", "a") as f:
        for r in envelope.rcpt_tos:
            if r.startswith("switch"):
                f.write(r + " " + message_id + "\n")


class Handler:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("switch"):
            answer = switched(address)
            if answer and answer.startswith("DATA "):
                envelope.data_answer = answer[len("DATA "):]
            elif answer:
                return answer
        if address.startswith("reject"):
            return "550 mailbox unavailable"
        if address.startswith("busy"):
            return "451 try again later"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(r.startswith("drop") for r in envelope.rcpt_tos):
            server.transport.close()
            return "421 closing"
        offered(envelope)
        answer = getattr(envelope, "data_answer", None)
        if answer == "silent":
            while not server.transport.is_closing():
                await asyncio.sleep(0.05)
            return "250 too late"
        if answer:
            return answer
        n = len([f for f in os.listdir(out) if f.endswith(".eml")])
        base = os.path.join(out, "%03d" % n)
        with open(base + ".env", "w") as f:
            f.write("\n".join([envelope.mail_from] + list(envelope.rcpt_tos)) + "\n")
        with open(base + ".tmp", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".tmp", base + ".eml")
        return "250 Message accepted"


def authenticator(server, session, envelope, mechanism, auth_data):
    # An empty user name signs in too, so that a test sees it is sent.
    ok = isinstance(auth_data, LoginPassword) and auth_data.login in (b"jana", b"") and auth_data.password == b"heslo"
    # Not handled: the server itself answers 535 to a refusal.
    return AuthResult(success=ok, handled=False)


class BoundController(Controller):
    """Serves on a socket bound before: the system picks its port, so no
    other server on the machine can take the port between its choice and
    the bind, as it could when the caller picked a free one for us."""

    def __init__(self, *args, **kwargs):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        super().__init__(*args, hostname="127.0.0.1", port=self.sock.getsockname()[1], **kwargs)

    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=self.sock, ssl=self.ssl_context)


context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
context.load_cert_chain(cert, key)
# A loaded machine (the whole suite at once) can take longer than the
# library's five seconds to bring a listener up; the caller waits for
# "ready" with no limit of its own, so the listeners may take their time.
common = dict(authenticator=authenticator, auth_required=True, ready_timeout=60)
servers = [
    BoundController(Handler(), ssl_context=context, server_hostname="localhost", auth_require_tls=False, **common),
    BoundController(Handler(), tls_context=context, require_starttls=True, **common),
    BoundController(Handler(), auth_require_tls=False, **common),
]
for s in servers:
    s.start()
print("ready", *(s.port for s in servers), flush=True)
while True:
    time.sleep(3600)
