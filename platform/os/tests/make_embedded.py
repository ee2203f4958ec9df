"""Writes the file that the embed test links in: b"EMBED", then (i * 7) % 256 for i = 5..70000."""
import sys

with open(sys.argv[1], "wb") as out:
    out.write(b"EMBED" + bytes((i * 7) % 256 for i in range(5, 70001)))
