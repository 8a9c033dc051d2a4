#!/usr/bin/env python3
"""Writes the seed corpora under fuzz/corpus/ from the sample tile: its
header, small tiles cut from it and small grids. Rerun after changing the
input layout of a target; every file stays small."""
import os
import struct

ROOT = os.path.dirname(os.path.abspath(__file__))
SAMPLES = os.path.join(ROOT, "..", "samples", "LUX30")
CORPUS = os.path.join(ROOT, "corpus")


def put(target, name, data):
    d = os.path.join(CORPUS, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


with open(os.path.join(SAMPLES, "LUX30.hdr"), "rb") as f:
    lux_header = f.read()
with open(os.path.join(SAMPLES, "LUX30.dem"), "rb") as f:
    lux_samples = f.read()

# Header scan: the sample tile's header, the same in one line, with a colon.
put("fuzz_header_scan", "lux30.hdr", lux_header)
put("fuzz_header_scan", "one-line.hdr", b" ".join(lux_header.split()))
put("fuzz_header_scan", "hex-counts.hdr", lux_header.replace(b"90\n", b"$5A\n").replace(b"95\n", b"0x5F\n"))


def small_header(rows, cols, west, north, step=b"0.00833333333333"):
    text = lux_header
    text = text.replace(b"NROWS         90", b"NROWS         %d" % rows)
    text = text.replace(b"NCOLS         95", b"NCOLS         %d" % cols)
    text = text.replace(b"5.745833333333333", west).replace(b"50.1875", north)
    return text.replace(b"XDIM          0.00833333333333", b"XDIM          " + step)


def window_of(r0, c0, rows, cols):
    out = b""
    for r in range(r0, r0 + rows):
        at = 2 * (95 * r + c0)
        out += lux_samples[at : at + 2 * cols]
    return out


# Conversions: header, NUL, edge offsets (4 x int16, 1/16 steps), row step,
# column step, samples.
def conversion(name, rows, cols, r0, c0, offsets, row_step, col_step, cut=0):
    samples = window_of(r0, c0, rows, cols)
    if cut:
        samples = samples[:-cut]
    data = small_header(rows, cols, b"5.9", b"50.0") + b"\0"
    data += struct.pack("<4h", *offsets) + struct.pack("<2b", row_step, col_step) + samples
    put("fuzz_conversions", name, data)


conversion("whole-4x5", 4, 5, 40, 30, (0, 0, 0, 0), 0, 0)
conversion("inner-6x6-steps", 6, 6, 20, 20, (-8, 8, 8, -8), 1, 1)
conversion("nodata-corner", 3, 4, 0, 0, (0, 0, 0, 0), 0, 0)
conversion("beyond-edges", 5, 3, 44, 60, (40, -40, -40, 40), 2, 0)
conversion("short-samples", 4, 4, 30, 30, (0, 0, 0, 0), 0, 0, cut=3)


# Tile sets: tiles, then per tile kind, name letter and (pairs and
# subdirectory tiles) rows - 1, columns - 1, no-data code, row and column
# offsets, jitter, step choice, cut and samples, or (SRTM) seven name bytes
# and a size choice; then three blocks.
def set_tile(kind, letter, rows, cols, code, row_off, col_off, r0, c0, jitter=0, step=1, cut=0):
    head = struct.pack("<BBBBhbbBBB", kind, letter, rows - 1, cols - 1, code, row_off, col_off, jitter, step, cut)
    return head + window_of(r0, c0, rows, cols)


def srtm_tile(name, size_choice=0):
    return struct.pack("<BB", 2, 0) + name + struct.pack("<B", size_choice)


def blocks(*rows):
    return b"".join(struct.pack("<hhBBBB", *row) for row in rows)


put("fuzz_tile_set", "four-split", b"\x04" + set_tile(0, 0, 3, 3, -9999, 0, 0, 40, 30)
    + set_tile(1, 1, 3, 2, -9999, 0, 3, 40, 33) + set_tile(0, 2, 2, 5, -9999, 3, 0, 43, 30)
    + set_tile(0, 3, 4, 4, -1, 2, 2, 42, 32) + blocks((0, 0, 5, 5, 0, 0), (1, 2, 4, 3, 1, 1), (-1, -1, 7, 7, 0, 0)))
put("fuzz_tile_set", "dateline", b"\x02" + srtm_tile(b"S17E179") + srtm_tile(b"S17W180")
    + blocks((0, 32000, 2, 5, 0, 0), (5, -3, 1, 6, 0, 1), (1200, 1198, 2, 4, 0, 0)))
put("fuzz_tile_set", "off-lattice", b"\x02" + set_tile(0, 0, 2, 2, -9999, 0, 0, 10, 10)
    + set_tile(0, 1, 2, 2, -9999, 0, 2, 10, 12, jitter=40) + blocks((0, 0, 2, 4, 0, 0)))

# Grids: "DSBB", counts, bounds, height range, nodes (all little-endian).
def grid(cols, rows, min_x, max_x, min_y, max_y, nodes, min_z=0.0, max_z=0.0):
    data = b"DSBB" + struct.pack("<2H6d", cols, rows, min_x, max_x, min_y, max_y, min_z, max_z)
    return data + b"".join(struct.pack("<f", v) for v in nodes)


blank = 1.70141e38
put("fuzz_grid_file", "2x2", grid(2, 2, 0, 1, 0, 1, [0, 10, 10, 20], 0, 20))
put("fuzz_grid_file", "4x3-blanks", grid(4, 3, 100, 101.5, 200, 200.5, [1, 2, blank, 4, 5, 6, 7, 8, 9, blank, 11, 12], 1, 12))
put("fuzz_grid_file", "header-only", grid(0, 0, 5.9, 6.0, 49.9, 50.0, []))
put("fuzz_grid_file", "truncated", grid(3, 3, 0, 2, 0, 2, [1, 2, 3, 4])[:-2])
lux_grid = [struct.unpack(">h", lux_samples[2 * (95 * r + c) : 2 * (95 * r + c) + 2])[0] for r in range(40, 46) for c in range(30, 36)]
put("fuzz_grid_file", "lux-6x6", grid(6, 6, 5.99, 6.03, 49.8, 49.84, [float(v) if v != -9999 else blank for v in lux_grid]))

# Spin value: separator byte ('.' even, ',' odd), then the text.
for i, text in enumerate([b"0", b"-90", b" 12", b"1.5e2", b"0.100000001490116", b"1.52587890625E-5", b"12abc", b"-", b"."]):
    put("fuzz_spin_value", "dot-%d" % i, b"." + text)
put("fuzz_spin_value", "comma", b"," + b"50,1875")

# Relief: rows - 1, columns - 1, no-data code, edge offsets (4 x int16, 1/16
# samples), zoom, samples.
def relief(name, rows, cols, r0, c0, offsets, zoom):
    data = struct.pack("<BBh4hB", rows - 1, cols - 1, -9999, *offsets, zoom)
    put("fuzz_relief", name, data + window_of(r0, c0, rows, cols))


relief("corner-8x8", 8, 8, 0, 0, (0, 0, 0, 0), 63)
relief("inner-12x10", 12, 10, 40, 40, (16, -16, 24, -8), 200)

# Coordinates: a byte (bit 0: "," as separator, bit 1: longitude), the text,
# NUL, the window size.
for i, (flags, text, size) in enumerate([
        (0, "49\u00b036'30\"N", "20km"), (2, "W 70 12", "20x10km"), (1, "N 49 36,5", "0.5deg"),
        (3, "-6,125", "1x1"), (0, "90 N", "5km"), (2, "6\u00b07.5'E", "0.25x0.1deg")]):
    put("fuzz_coordinates", "seed-%d" % i, bytes([flags]) + text.encode() + b"\0" + size.encode())

# Raster tiles: a name byte (0 a .tif, 1 a Copernicus name, 2 a .zip), then a
# small GeoTIFF made by GDAL's own tools, where they are installed.
import shutil
import subprocess
import tempfile


def geotiff(name_byte, name, *options):
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "t.tif")
        subprocess.run(["gdal_create", "-q", "-of", "GTiff", "-outsize", "8", "6", "-bands", "1", "-a_srs",
                        "EPSG:4326", "-a_ullr", "6", "50", "6.5", "49.625", *options, path], check=True)
        with open(path, "rb") as f:
            put("fuzz_raster_tile", name, bytes([name_byte]) + f.read())


if shutil.which("gdal_create"):
    geotiff(0, "float32", "-ot", "Float32", "-burn", "312.47")
    geotiff(0, "int16-nodata-tiled", "-ot", "Int16", "-burn", "7", "-a_nodata", "-32768", "-co", "TILED=YES",
            "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16", "-co", "COMPRESS=DEFLATE")
    geotiff(0, "point", "-ot", "Float32", "-burn", "1", "-mo", "AREA_OR_POINT=Point")
    geotiff(1, "copernicus-name", "-ot", "Float32", "-burn", "2", "-co", "COMPRESS=DEFLATE", "-co", "PREDICTOR=3")
    geotiff(0, "float64-two-bands", "-ot", "Float64", "-burn", "3", "-bands", "2")
