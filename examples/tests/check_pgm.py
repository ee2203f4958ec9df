#!/usr/bin/python3
"""Checks a slap written by the capture example: a binary PGM of the expected size that shows
the expected number of fingers, each a patch of dark ridges with bright valleys, on bright glass.

    check_pgm.py <file.pgm> <width> <height> <fingers>

Prints what it found; exits 1 with the reason when the image is not such a slap."""
import sys

import numpy as np
from scipy import ndimage

GLASS = 200  # the empty glass is brighter than this
RIDGE = 128  # ridges are darker than this
MIN_FINGER_PIXELS = 20000  # a pressed finger covers about 230 x 540 pixels


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = data.split(maxsplit=4)
    if len(fields) < 5 or fields[0] != b"P5" or fields[3] != b"255":
        raise ValueError("not an 8-bit binary PGM")
    width, height = int(fields[1]), int(fields[2])
    pixels = fields[4]
    if len(pixels) != width * height:
        raise ValueError("%d pixel bytes for %d x %d" % (len(pixels), width, height))
    return np.frombuffer(pixels, dtype=np.uint8).reshape(height, width)


def ridge_crossings(row):
    """How often a row crosses the ridge level: a ridged patch crosses it at every ridge."""
    dark = row < RIDGE
    return int(np.count_nonzero(dark[1:] != dark[:-1]))


def problem(image, width, height, fingers):
    if image.shape != (height, width):
        return "size %d x %d, expected %d x %d" % (image.shape[1], image.shape[0], width, height)
    glass = np.count_nonzero(image >= GLASS) / image.size
    if glass < 0.5:
        return "only %.0f%% of the image is bright glass" % (100 * glass)
    # Where ridges lie close together, one patch per finger.
    dark = image < RIDGE
    patches, count = ndimage.label(ndimage.uniform_filter(dark.astype(np.float32), 25) > 0.15)
    sizes = ndimage.sum(np.ones_like(dark), patches, range(1, count + 1))
    found = [i + 1 for i, size in enumerate(sizes) if size >= MIN_FINGER_PIXELS]
    print("glass %.0f%%, %d finger patches" % (100 * glass, len(found)))
    if len(found) != fingers:
        return "%d finger patches, expected %d" % (len(found), fingers)
    for label in found:
        rows, cols = ndimage.find_objects(patches == label)[0]
        patch = patches[rows, cols] == label
        ridged = np.count_nonzero(dark[rows, cols] & patch) / np.count_nonzero(patch)
        middle = image[(rows.start + rows.stop) // 2, cols]
        crossings = ridge_crossings(middle)
        print("  patch at x %d-%d, y %d-%d: %.0f%% ridges, %d ridge edges across"
              % (cols.start, cols.stop, rows.start, rows.stop, 100 * ridged, crossings))
        if not 0.2 <= ridged <= 0.8 or crossings < 10:
            return "the patch at x %d, y %d is no ridged finger" % (cols.start, rows.start)
    return ""


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    try:
        image = read_pgm(sys.argv[1])
    except (OSError, ValueError) as error:
        sys.exit("%s: %s" % (sys.argv[1], error))
    reason = problem(image, int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]))
    if reason:
        sys.exit("%s: %s" % (sys.argv[1], reason))


if __name__ == "__main__":
    main()
