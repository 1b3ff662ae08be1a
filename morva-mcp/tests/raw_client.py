#!/usr/bin/env python3
"""A raw client of the page's MCP server on a local socket: sends each argument as one line, then prints the
answer lines it reads until as many came as it sent requests with an id, or the server closed the connection.

    raw_client.py SOCKET_PATH LINE...

Exit 0 when the connection was made; 3 when it could not be."""
import json
import socket
import sys


def main():
    path, lines = sys.argv[1], sys.argv[2:]
    expected = sum(1 for line in lines if '"id"' in line)
    client = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    client.settimeout(20)
    try:
        client.connect(path)
    except OSError as error:
        print(f"raw_client: cannot connect to {path}: {error}", file=sys.stderr)
        return 3
    client.sendall("".join(line + "\n" for line in lines).encode())
    received = b""
    try:
        while received.count(b"\n") < expected:
            chunk = client.recv(65536)
            if not chunk:
                break
            received += chunk
    except socket.timeout:
        pass
    for answer in received.decode().splitlines():
        json.loads(answer)  # every answer line is one JSON text
        print(answer)
    return 0


if __name__ == "__main__":
    sys.exit(main())
