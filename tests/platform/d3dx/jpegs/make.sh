#!/usr/bin/env bash
# Makes the JPEGs the reader tests read as ImageMagick and Python's imaging
# library write them (ImageMagick's tables are optimised unless told
# otherwise), from one picture of our own (48 x 40, colour bands and
# a dark square). Run from this folder; the files are kept in the tree.
set -euo pipefail
/usr/bin/python3 - <<'PY'
from PIL import Image
w, h = 48, 40
img = Image.new("RGB", (w, h))
for y in range(h):
    for x in range(w):
        dark = 12 <= x < 30 and 10 <= y < 26
        img.putpixel((x, y), (20, 30, 40) if dark else ((x * 5) % 256, (y * 6) % 256, ((x + y) * 3) % 256))
img.save("source.ppm")
img.save("pil_baseline.jpg", quality=85)
img.save("pil_progressive.jpg", quality=85, progressive=True)
img.save("pil_optimised.jpg", quality=85, optimize=True)
img.save("pil_444.jpg", quality=85, subsampling=0)
img.save("pil_progressive_444.jpg", quality=85, progressive=True, subsampling=0)
img.convert("L").save("pil_gray.jpg", quality=85)
img.convert("L").save("pil_progressive_gray.jpg", quality=85, progressive=True)
img.convert("CMYK").save("pil_cmyk.jpg", quality=85)
img.convert("CMYK").save("pil_progressive_cmyk.jpg", quality=85, progressive=True)
PY
convert source.ppm -quality 85 -sampling-factor 2x2 im_baseline_420.jpg
convert source.ppm -quality 85 -sampling-factor 1x1 im_444.jpg
convert source.ppm -quality 85 -interlace JPEG im_progressive.jpg
convert source.ppm -quality 85 -define jpeg:optimize-coding=false im_standard_tables.jpg
convert source.ppm -quality 85 -colorspace Gray im_gray.jpg
convert source.ppm -quality 85 -colorspace CMYK im_cmyk.jpg
rm source.ppm
