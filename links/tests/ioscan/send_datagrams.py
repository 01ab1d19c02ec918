#!/usr/bin/env python3
"""Sends datagrams to 127.0.0.1, as the scanner program reports its progress.

Usage: send_datagrams.py PORT HEX [HEX ...]   (each datagram's bytes in hexadecimal, in order)
"""
import socket
import sys


def main(argv):
    port = int(argv[1])
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as peer:
        for text in argv[2:]:
            peer.sendto(bytes.fromhex(text), ("127.0.0.1", port))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
