#!/usr/bin/python3
"""Derives the log's emoji face from the system's Noto Color Emoji.

Noto Color Emoji keeps each picture as a PNG of one large strike (109 pixels per
em). Qt keeps no glyph of such a face, so every time the log lays a paragraph out it
asks FreeType for the emoji's advance and FreeType decodes the whole PNG again. The
derived face holds the same pictures, for the emoji the device and the panel print,
as uncompressed premultiplied BGRA in one strike a quarter of the size (32 pixels
high: sharp up to a 2x screen at the log's size), which FreeType copies instead of
decoding. Every metric is the original's divided by four, so that the text lays out
as it does with the original face.

    derive.py SOURCE.ttf EMOJI.txt OUT.ttf

EMOJI.txt lists the code points (one emoji per line; '#' starts a comment). The
derived face keeps the original's copyright and licence (SIL Open Font License 1.1)
and takes a name of its own, as that licence asks of a modified font.
"""

import io
import sys

from fontTools import subset
from fontTools.ttLib import TTFont
from fontTools.ttLib.tables.BitmapGlyphMetrics import SmallGlyphMetrics
from PIL import Image

FAMILY = "Ruziro Log Emoji"
SCALE = 4  # the original strike's size divided by this


def code_points(path):
    points = set()
    with open(path, encoding="utf-8") as listing:
        for line in listing:
            text = line.split("#", 1)[0].strip()
            for character in text:
                if not character.isspace():
                    points.add(ord(character))
    return points


def scaled(value):
    return int(round(value / SCALE))


def bgra(png, width, height):
    picture = Image.open(io.BytesIO(png)).convert("RGBA")
    picture = picture.resize((width, height), Image.LANCZOS)
    out = bytearray(width * height * 4)
    for index, (red, green, blue, alpha) in enumerate(picture.getdata()):
        at = index * 4
        out[at] = (blue * alpha + 127) // 255
        out[at + 1] = (green * alpha + 127) // 255
        out[at + 2] = (red * alpha + 127) // 255
        out[at + 3] = alpha
    return bytes(out)


def shrink_strikes(font):
    cbdt = font["CBDT"]
    cblc = font["CBLC"]
    raw_class = cbdt.getImageFormatClass(1)  # small metrics, byte-aligned data
    for strike, glyphs in zip(cblc.strikes, cbdt.strikeData):
        size = strike.bitmapSizeTable
        for name in list(glyphs):
            glyph = glyphs[name]
            old = glyph.metrics  # reading it decompiles the glyph
            metrics = SmallGlyphMetrics()
            metrics.width = max(1, scaled(old.width))
            metrics.height = max(1, scaled(old.height))
            metrics.BearingX = scaled(old.BearingX)
            metrics.BearingY = scaled(old.BearingY)
            metrics.Advance = scaled(old.Advance)
            raw = raw_class(data=None, ttFont=font)
            raw.metrics = metrics
            raw.imageData = bgra(glyph.imageData, metrics.width, metrics.height)
            glyphs[name] = raw
        for table in strike.indexSubTables:
            table.imageFormat = 1
        size.ppemX = scaled(size.ppemX)
        size.ppemY = scaled(size.ppemY)
        # The strike's height (ascender - descender) sets Qt's scale: a quarter of
        # the original's 128 exactly, with the ascent rounded up so that the face
        # never deepens the line below the text font's descent.
        for line in (size.hori, size.vert):
            height = line.ascender - line.descender
            line.descender = -(line.descender * -1 // SCALE)
            line.ascender = height // SCALE + line.descender
            line.widthMax = scaled(line.widthMax)
            for field in ("minOriginSB", "minAdvanceSB", "maxBeforeBL", "minAfterBL"):
                setattr(line, field, scaled(getattr(line, field)))


def rename(font):
    table = font["name"]
    version = table.getDebugName(5) or ""
    for record in list(table.names):
        if record.nameID in (1, 3, 4, 6, 7, 10, 16, 17, 21, 22):
            table.removeNames(nameID=record.nameID)
    table.setName(FAMILY, 1, 3, 1, 0x409)
    table.setName(FAMILY, 4, 3, 1, 0x409)
    table.setName(FAMILY.replace(" ", ""), 6, 3, 1, 0x409)
    table.setName(FAMILY + ";" + version, 3, 3, 1, 0x409)
    table.setName("Derived from Noto Color Emoji (" + version + "): a subset, its pictures "
                  "stored uncompressed at a quarter of their size.", 10, 3, 1, 0x409)


def main(argv):
    if len(argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    source, listing, target = argv[1:]
    wanted = code_points(listing)
    font = TTFont(source)
    present = set(font.getBestCmap())
    options = subset.Options()
    options.layout_features = ["*"]
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.notdef_outline = True
    options.drop_tables = [table for table in options.drop_tables if table not in ("CBDT", "CBLC")]
    subsetter = subset.Subsetter(options)
    subsetter.populate(unicodes=sorted(wanted & present))
    subsetter.subset(font)
    shrink_strikes(font)
    rename(font)
    font.recalcTimestamp = False  # the same face from the same sources, byte for byte
    font.save(target)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
