#!/usr/bin/env python3
"""A TDS login listener for the tests: accepts one client on a loopback port, answers its
pre-login (no encryption), reads its LOGIN7 packet, writes the user, password and server name the
client sent, one a line, to the file named on the command line, and refuses the login by closing.
Prints the port it listens on, then serves one client."""
import socket
import struct
import sys


def read_packet(conn):
    header = b""
    while len(header) < 8:
        chunk = conn.recv(8 - len(header))
        if not chunk:
            raise EOFError
        header += chunk
    kind, _, length = struct.unpack(">BBH", header[:4])
    body = b""
    while len(body) < length - 8:
        chunk = conn.recv(length - 8 - len(body))
        if not chunk:
            raise EOFError
        body += chunk
    return kind, body


def prelogin_answer():
    version = bytes([15, 0, 0x07, 0xD0, 0, 0])
    options = [(0x00, version), (0x01, bytes([0x02]))]  # version; encryption not supported
    offset = len(options) * 5 + 1
    table, data = b"", b""
    for token, value in options:
        table += struct.pack(">BHH", token, offset + len(data), len(value))
        data += value
    payload = table + b"\xff" + data
    return struct.pack(">BBHHBB", 0x04, 0x01, len(payload) + 8, 0, 1, 0) + payload


def field(login, index, password=False):
    offset, length = struct.unpack_from("<HH", login, 36 + 4 * index)
    raw = bytearray(login[offset:offset + 2 * length])
    if password:
        raw = bytearray((((b ^ 0xA5) & 0x0F) << 4) | ((b ^ 0xA5) >> 4) for b in raw)
    return raw.decode("utf-16-le")


def main():
    out = sys.argv[1]
    server = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    server.bind(("127.0.0.1", 0))
    server.listen(1)
    server.settimeout(30)
    print(server.getsockname()[1], flush=True)
    conn, _ = server.accept()
    conn.settimeout(30)
    kind, body = read_packet(conn)
    if kind == 0x12:  # pre-login
        conn.sendall(prelogin_answer())
        kind, body = read_packet(conn)
    if kind == 0x10:
        server_name = field(body, 4).split("\x00")[0]  # FreeTDS may add the port after a NUL
        with open(out, "w", encoding="utf-8") as f:
            f.write(field(body, 1) + "\n" + field(body, 2, True) + "\n" + server_name + "\n")
    conn.close()
    server.close()


if __name__ == "__main__":
    main()
