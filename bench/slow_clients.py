#!/usr/bin/env python3
"""Clients that hold connections to a loopback HTTP server, for bench/server-bench.sh.

  slow_clients.py trickle N PORT   N clients sending a request's header a line a second,
                                   never finishing it; a client the server closes opens
                                   again, so that N are trickling all the time
  slow_clients.py hold N PORT      N keep-alive connections, each answered once, then idle

Prints "ready" once all N are open, then runs until it is ended by a signal.
"""
import resource
import selectors
import signal
import socket
import sys
import time

REQUEST = b"GET /newphase HTTP/1.1\r\nHost: 127.0.0.1\r\n"


def open_client(port):
    s = socket.create_connection(("127.0.0.1", port), timeout=10)
    s.setblocking(False)
    return s


def trickle(count, port):
    sel = selectors.DefaultSelector()
    clients = {}

    def start(i):
        s = open_client(port)
        s.send(b"GET /newphase HTTP/1.1\r\n")
        clients[i] = s
        sel.register(s, selectors.EVENT_READ, i)

    for i in range(count):
        start(i)
    print("ready", flush=True)
    line = 0
    while True:
        deadline = time.monotonic() + 1.0
        while (left := deadline - time.monotonic()) > 0:
            for key, _ in sel.select(left):
                i = key.data
                try:
                    data = key.fileobj.recv(4096)
                except OSError:
                    data = b""
                if not data:  # closed by the server: trickle again on a new connection
                    sel.unregister(key.fileobj)
                    key.fileobj.close()
                    start(i)
        line += 1
        for i, s in list(clients.items()):
            try:
                s.send(b"X-Slow-%d: 1\r\n" % line)
            except OSError:
                pass


def hold(count, port):
    held = []
    for _ in range(count):
        s = socket.create_connection(("127.0.0.1", port), timeout=10)
        s.sendall(REQUEST + b"\r\n")
        reply = b""
        while b"\r\n\r\n" not in reply:
            chunk = s.recv(4096)
            if not chunk:
                sys.exit("a held connection was closed before its reply")
            reply += chunk
        held.append(s)
    print("ready", flush=True)
    while True:
        time.sleep(3600)


def main():
    mode, count, port = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    {"trickle": trickle, "hold": hold}[mode](count, port)


if __name__ == "__main__":
    main()
