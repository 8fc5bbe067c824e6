#!/usr/bin/python3
"""Makes the two faces Talvane carries, Talvane Sans Regular and Bold.

usage: /usr/bin/python3 tools/subset_fonts.py [OUTPUT_DIR]

Reads Debian's Liberation Sans 2.1.5 (fonts-liberation2) and writes
TalvaneSans-Regular.ttf and TalvaneSans-Bold.ttf to OUTPUT_DIR (default:
assets/fonts next to this script). Needs python3-fonttools.

The program shows only its own Latin texts and place files read as
Latin-1, and the game it serves only ever had a Windows-1252 font, so the
rest of the 2,600 glyphs is dead weight that fontconfig and FreeType still
page in at start-up. Every layout feature and all hinting stay, so each
kept character draws exactly as it does in the full face.

The Open Font License makes "Liberation" a Reserved Font Name, which a
modified version may not use as its primary name, so the family is renamed;
the copyright, trademark and licence records stay as they are. The output is
the same byte for byte on every run from the same source and fontTools.
"""
import os
import sys

SOURCE_DIR = "/usr/share/fonts/truetype/liberation2"
SOURCE_VERSION = "Version 2.1.5"
FACES = [("LiberationSans-Regular.ttf", "Regular"), ("LiberationSans-Bold.ttf", "Bold")]
FAMILY = "Talvane Sans"
# Every name record that carries the family, in any of its spellings.
FAMILY_NAME_IDS = (1, 3, 4, 6, 16, 17, 21, 22)


def windows_1252_printable():
    """U+0020-U+007E, U+00A0-U+00FF and what cp1252 maps 0x80-0x9F to."""
    high = bytes(range(0x80, 0xA0)).decode("cp1252", errors="ignore")
    return sorted(set(range(0x20, 0x7F)) | set(range(0xA0, 0x100)) | {ord(c) for c in high})


def fail(message):
    print(f"subset_fonts: {message}", file=sys.stderr)
    sys.exit(1)


def rename(font, style):
    postscript = f"{FAMILY.replace(' ', '')}-{style}"
    version = font["name"].getDebugName(5) or SOURCE_VERSION
    names = {
        1: FAMILY,
        3: f"{postscript};{version.replace('Version ', '')};Windows-1252 subset",
        4: FAMILY if style == "Regular" else f"{FAMILY} {style}",
        6: postscript,
        16: FAMILY,
        17: style,
        21: FAMILY,
        22: style,
    }
    for record in font["name"].names:
        if record.nameID in FAMILY_NAME_IDS:
            record.string = names[record.nameID]
    left = [r.nameID for r in font["name"].names
            if r.nameID in FAMILY_NAME_IDS and "Liberation" in r.toUnicode()]
    if left:
        fail(f"the reserved name is still in name IDs {left}")


def main(argv):
    usage = __doc__.strip().splitlines()[2]
    if len(argv) == 2 and argv[1] in ("-h", "--help"):
        print(usage)
        return 0
    if len(argv) > 2 or (len(argv) == 2 and argv[1].startswith("-")):
        print(usage, file=sys.stderr)
        return 2
    out_dir = argv[1] if len(argv) == 2 else os.path.normpath(os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "assets", "fonts"))
    try:
        from fontTools import subset
        from fontTools.ttLib import TTFont
    except ImportError:
        fail("needs fontTools: apt-get install python3-fonttools "
             "(and run this with /usr/bin/python3, not another Python)")
    if not os.path.isdir(out_dir):
        fail(f"no such folder: {out_dir}")

    options = subset.Options()
    options.layout_features = ["*"]
    options.hinting = True
    # Qt kerns through HarfBuzz from GPOS, so the old kern table goes unread
    # today; it stays (under 1 KB) for any renderer that kerns from it.
    options.legacy_kern = True
    # Whatever cannot be drawn still shows the original's empty box.
    options.notdef_outline = True
    options.name_IDs = ["*"]
    options.name_languages = ["*"]
    options.glyph_names = False
    options.drop_tables += ["FFTM"]  # FontForge's build time stamp
    codepoints = windows_1252_printable()

    for source_name, style in FACES:
        source = os.path.join(SOURCE_DIR, source_name)
        if not os.path.isfile(source):
            fail(f"{source} is missing: apt-get install fonts-liberation2")
        font = TTFont(source, recalcTimestamp=False)
        version = font["name"].getDebugName(5)
        if version != SOURCE_VERSION:
            fail(f"{source} is {version!r}, but assets/fonts/LICENSE and "
                 f"packaging/copyright describe {SOURCE_VERSION!r}; update them too")
        subsetter = subset.Subsetter(options)
        subsetter.populate(unicodes=codepoints)
        subsetter.subset(font)
        missing = set(codepoints) - set(font.getBestCmap())
        if missing:
            fail(f"{source_name} lacks {', '.join(f'U+{c:04X}' for c in sorted(missing))}")
        rename(font, style)
        target = os.path.join(out_dir, f"{FAMILY.replace(' ', '')}-{style}.ttf")
        font.save(target)
        print(f"{target}: {len(font.getGlyphOrder())} glyphs, {os.path.getsize(target)} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
