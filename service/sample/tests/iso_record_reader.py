#!/usr/bin/python3
"""Reads a finger image record of ISO/IEC 19794-4:2005 and prints its fields.

Written from the standard's layout, independently of the writer under test:
general header of 32 bytes, then one finger view record (14-byte header and image data)
per view, all multi-byte fields big-endian. Prints one 'header' line, one 'view' line per
view and 'ok'; a record that breaks the layout prints 'error <why>' and exits 1.
"""
import struct
import sys

VALID_POSITIONS = set(range(0, 16)) | set(range(20, 37))


def fail(why):
    print("error " + why)
    sys.exit(1)


def main(path):
    with open(path, "rb") as f:
        data = f.read()
    if len(data) < 32:
        fail("shorter than the general header")
    (fmt, ver, len_hi, len_lo, device, level, fingers, scale,
     hscan, vscan, himg, vimg, depth, compression, reserved) = struct.unpack(">4s4sHIHHBBHHHHBBH", data[:32])
    if fmt != b"FIR\x00":
        fail("format identifier")
    if ver != b"010\x00":
        fail("version")
    length = (len_hi << 32) | len_lo
    if length != len(data):
        fail("record length %d for %d bytes" % (length, len(data)))
    if scale not in (1, 2):
        fail("scale units")
    if compression > 5:
        fail("compression algorithm")
    print("header length=%d device=%d level=%d fingers=%d scale=%d hscan=%d vscan=%d himg=%d vimg=%d "
          "depth=%d compression=%d reserved=%d" % (length, device, level, fingers, scale, hscan, vscan,
                                                  himg, vimg, depth, compression, reserved))
    offset = 32
    views = []
    while offset < len(data):
        if len(data) - offset < 14:
            fail("truncated finger view header")
        block, position, count, number, quality, impression, width, height, vres = \
            struct.unpack(">IBBBBBHHB", data[offset:offset + 14])
        if block < 14 or offset + block > len(data):
            fail("finger data block length")
        image = data[offset + 14:offset + block]
        if compression == 0 and len(image) != width * height * ((depth + 7) // 8):
            fail("uncompressed data length")
        if position not in VALID_POSITIONS:
            fail("finger position")
        checksum = sum(image) & 0xFFFFFFFFFFFFFFFF
        weighted = sum((i + 1) * b for i, b in enumerate(image)) & 0xFFFFFFFFFFFFFFFF
        print("view position=%d count=%d number=%d quality=%d impression=%d width=%d height=%d reserved=%d "
              "datalen=%d sum=%d wsum=%d" % (position, count, number, quality, impression, width, height,
                                            vres, len(image), checksum, weighted))
        views.append((position, count, number))
        offset += block
    if not views:
        fail("no finger view")
    # Views of one finger are numbered 1..count in record order, and every one carries that count.
    seen = {}
    for position, count, number in views:
        seen[position] = seen.get(position, 0) + 1
        if number != seen[position]:
            fail("view number")
    for position, count, number in views:
        if count != seen[position]:
            fail("count of views")
    if fingers != len(seen):
        fail("number of fingers")
    print("ok")


if __name__ == "__main__":
    main(sys.argv[1])
