#!/usr/bin/env python3
"""A front for the X server named by DISPLAY, on a display number of its own
(its abstract socket only), that meets new connections the way a server in
trouble does; the connections it lets through are relayed byte for byte.

Modes:
  hangup N      hangs up on the first N connections without an answer, as a
                server does with those it took while it was resetting;
  reset SECONDS once its last client has left, hangs up on every connection
                that arrives within SECONDS (an X server resets when its last
                client leaves, and on a loaded machine it can take that long
                to handle the leaving);
  refuse TEXT   answers every connection with a failed set-up giving TEXT;
  lie           answers every connection with a request to authenticate
                whose reason is said to be 65535 words long, sends 9 bytes
                of it and hangs up.

It writes its display (":N") on its first line of standard output, then a
line to LOG for each connection it hangs up on or refuses. It ends on
SIGTERM, or after ten minutes.
usage: XServerFront.py LOG MODE [ARG]
"""
import os
import random
import re
import selectors
import signal
import socket
import struct
import sys
import time


def server_socket():
    number = re.fullmatch(r"(?:unix)?:(\d+)(?:\.\d+)?", os.environ.get("DISPLAY", ""))
    if not number:
        sys.exit("XServerFront.py: DISPLAY names no local X server")
    name = "/tmp/.X11-unix/X" + number.group(1)
    for address in ("\0" + name, name):
        upstream = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            upstream.connect(address)
            return upstream
        except OSError:
            upstream.close()
    sys.exit("XServerFront.py: cannot reach the X server on " + os.environ["DISPLAY"])


def listen():
    # Above the numbers that NoDisplayEndToEndTest.sh takes for a display
    # where nothing listens (it sees no file socket for this one).
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    for _ in range(200):
        number = random.randint(9000, 9999)
        if os.path.exists("/tmp/.X11-unix/X%d" % number):
            continue
        try:
            listener.bind("\0/tmp/.X11-unix/X%d" % number)
        except OSError:
            continue
        listener.listen(64)
        return listener, number
    sys.exit("XServerFront.py: no free display number")


def endian(order):
    return ">" if order == b"B" else "<"


def failed_setup(order, reason):
    """A failed set-up reply in the byte order the client asked for."""
    data = reason.encode()
    padded = data + b"\0" * (-len(data) % 4)
    return struct.pack(endian(order) + "BBHHH", 0, len(data), 11, 0, len(padded) // 4) + padded


def lying_authenticate(order, reason):
    """A request to authenticate that says far more than it sends."""
    return struct.pack(endian(order) + "B5xH", 2, 0xFFFF) + reason.encode()


def main():
    log_path, mode = sys.argv[1], sys.argv[2]
    argument = sys.argv[3] if len(sys.argv) > 3 else ""
    listener, number = listen()
    print(":%d" % number, flush=True)
    log = open(log_path, "a", buffering=1)
    selector = selectors.DefaultSelector()
    selector.register(listener, selectors.EVENT_READ, None)
    peers = {}
    accepted = 0
    quiet_until = 0.0
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(1))
    end = time.monotonic() + 600

    def close_pair(sock):
        nonlocal quiet_until
        other = peers.pop(sock, None)
        for s in (sock, other):
            if s is None:
                continue
            peers.pop(s, None)
            try:
                selector.unregister(s)
            except (KeyError, ValueError):
                pass
            s.close()
        if mode == "reset" and not peers:
            quiet_until = time.monotonic() + float(argument)

    def turn_away(client, what, answer=None):
        # The client's set-up request first, as a server reads it.
        client.settimeout(2)
        try:
            request = client.recv(12, socket.MSG_WAITALL)
            if len(request) == 12:
                name, data = struct.unpack(endian(request[:1]) + "6xHH2x", request)
                client.recv(name + -name % 4 + data + -data % 4, socket.MSG_WAITALL)
            if answer is not None:
                client.sendall(answer(request[:1]))
        except OSError:
            pass
        client.close()
        log.write("connection %d: %s\n" % (accepted, what))

    while not stop and time.monotonic() < end:
        for key, _ in selector.select(timeout=0.5):
            sock = key.fileobj
            if sock is listener:
                client, _ = listener.accept()
                accepted += 1
                if mode == "hangup" and accepted <= int(argument):
                    turn_away(client, "hung up")
                elif mode == "reset" and not peers and time.monotonic() < quiet_until:
                    turn_away(client, "hung up while resetting")
                elif mode == "refuse":
                    turn_away(client, "refused", lambda order: failed_setup(order, argument))
                elif mode == "lie":
                    turn_away(client, "refused with a short reason",
                              lambda order: lying_authenticate(order, "too short"))
                else:
                    upstream = server_socket()
                    peers[client] = upstream
                    peers[upstream] = client
                    selector.register(client, selectors.EVENT_READ, None)
                    selector.register(upstream, selectors.EVENT_READ, None)
                continue
            try:
                data = sock.recv(1 << 16)
            except OSError:
                data = b""
            if not data:
                close_pair(sock)
                continue
            try:
                peers[sock].sendall(data)
            except (OSError, KeyError):
                close_pair(sock)


if __name__ == "__main__":
    main()
