#!/usr/bin/python3
"""Makes the picture document of the display benchmark: about 100 pages of
text with 300 photos (JPEG and PNG, inline and anchored, some cropped), 20
EMF drawings (the office suite saves them as WMF), shapes with gradients and
shadows, WordArt and emoji, written as a flat ODF document and saved as .docx
by the office suite headless.

    make_display_fixture.py OUT.docx

The result is cached: OUT.docx.stamp holds a hash of this script, and while it
matches and OUT.docx exists nothing is made again.  Exit status 0 means OUT.docx
is ready.
"""
import base64
import io
import struct
import sys

import office_fixture

from PIL import Image

PHOTOS = 300
EMFS = 20
PAGES = 100

WORDS = ("the quick brown fox jumps over a lazy dog while seven tall ships sail past "
         "quiet harbours under grey skies and bright lanterns").split()


def script_hash():
    return office_fixture.script_hash(__file__)


def photo(i):
    """A smooth gradient photo, JPEG for two in three and PNG for the rest."""
    w, h = 320 + i % 5 * 40, 240 + i % 4 * 30
    im = Image.new("RGB", (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            px[x, y] = ((x * 255 // w + i * 11) % 256, (y * 255 // h + i * 7) % 256, (x + y + i * 3) % 256)
    out = io.BytesIO()
    if i % 3 == 2:
        im.save(out, "PNG")
    else:
        im.save(out, "JPEG", quality=85)
    return out.getvalue()


def emf(i):
    """An EMF of 100 x 100 device units: a filled rectangle, an ellipse and a polyline."""
    recs = []

    def rec(kind, *ints):
        recs.append(struct.pack("<II", kind, 8 + 4 * len(ints)) + struct.pack("<%di" % len(ints), *ints))

    colour = (i * 40 % 256) | (i * 90 % 256) << 8 | 0x80 << 16
    rec(39, 1, 0, colour, 0)           # CREATEBRUSHINDIRECT
    rec(37, 1)                         # SELECTOBJECT
    rec(43, 5, 5, 60, 60)              # RECTANGLE
    rec(42, 40, 40, 95, 95)            # ELLIPSE
    rec(14, 0, 0, 20)                  # EOF
    body = b"".join(recs)
    header_size = 88
    size = header_size + len(body)
    header = struct.pack("<II", 1, header_size)
    header += struct.pack("<4i", 0, 0, 99, 99)            # bounds
    header += struct.pack("<4i", 0, 0, 2540, 2540)        # frame, 0.01 mm
    header += struct.pack("<IIIIHH", 0x464D4520, 0x10000, size, len(recs) + 1, 2, 0)
    header += struct.pack("<III", 0, 0, 0)                # description, palette
    header += struct.pack("<ii", 100, 100)                # device pixels
    header += struct.pack("<ii", 26, 26)                  # device millimetres
    return header + body


def sentence(n, k):
    return " ".join(WORDS[(n * 7 + j * 3) % len(WORDS)] for j in range(k)).capitalize() + "."


def document():
    body = []
    photos, emfs, page = 0, 0, 0
    while page < PAGES:
        body.append('<text:p text:style-name="%s">Page %d of the picture document</text:p>'
                    % ("pBreak" if page else "Standard", page + 1))
        per_page = 3
        for k in range(per_page):
            if photos >= PHOTOS:
                break
            data = base64.b64encode(photo(photos)).decode()
            anchored = photos % 3 == 1
            style = "frCrop" if photos % 5 == 0 else ("frFloat" if anchored else "frInline")
            anchor = "paragraph" if anchored else "as-char"
            body.append('<text:p>%s <draw:frame draw:style-name="%s" draw:name="Photo%d" text:anchor-type="%s" '
                        'svg:width="4cm" svg:height="3cm"><draw:image><office:binary-data>%s</office:binary-data>'
                        '</draw:image></draw:frame> %s</text:p>'
                        % (sentence(photos, 12), style, photos, anchor, data, sentence(photos + 1, 20)))
            photos += 1
        if page % 5 == 0 and emfs < EMFS:
            data = base64.b64encode(emf(emfs)).decode()
            body.append('<text:p>Drawing %d: <draw:frame draw:style-name="frInline" draw:name="Emf%d" '
                        'text:anchor-type="as-char" svg:width="3cm" svg:height="3cm"><draw:image>'
                        '<office:binary-data>%s</office:binary-data></draw:image></draw:frame></text:p>'
                        % (emfs, emfs, data))
            emfs += 1
        if page % 4 == 1:
            body.append('<text:p>Shape %d: <draw:custom-shape draw:style-name="grShape" draw:name="Shape%d" '
                        'text:anchor-type="paragraph" svg:x="10cm" svg:y="0cm" svg:width="4cm" svg:height="2cm">'
                        '<draw:enhanced-geometry svg:viewBox="0 0 21600 21600" draw:type="ellipse" '
                        'draw:enhanced-path="U 10800 10800 10800 10800 0 360 Z N"/></draw:custom-shape></text:p>'
                        % (page, page))
        if page % 10 == 3:
            body.append('<text:p>Art %d: <draw:custom-shape draw:style-name="grArt" draw:name="Art%d" '
                        'text:anchor-type="paragraph" svg:x="2cm" svg:y="0cm" svg:width="8cm" svg:height="3cm">'
                        '<text:p>Word art %d</text:p><draw:enhanced-geometry svg:viewBox="0 0 21600 21600" '
                        'draw:text-areas="0 0 21600 21600" draw:text-path="true" draw:type="fontwork-arch-up-curve" '
                        'draw:modifiers="180" draw:enhanced-path="W 0 0 21600 21600 ?f2 ?f3 ?f4 ?f5 N">'
                        '<draw:equation draw:name="f0" draw:formula="cos(pi*$0 /180)*10800"/>'
                        '<draw:equation draw:name="f1" draw:formula="sin(pi*$0 /180)*10800"/>'
                        '<draw:equation draw:name="f2" draw:formula="10800-?f0 "/>'
                        '<draw:equation draw:name="f3" draw:formula="10800-?f1 "/>'
                        '<draw:equation draw:name="f4" draw:formula="10800+?f0 "/>'
                        '<draw:equation draw:name="f5" draw:formula="10800-?f1 "/>'
                        '<draw:handle draw:handle-position="10800 $0" draw:handle-polar="10800 10800" '
                        'draw:handle-radius-range-minimum="10800" draw:handle-radius-range-maximum="10800"/>'
                        '</draw:enhanced-geometry></draw:custom-shape></text:p>' % (page, page, page))
        if page % 7 == 2:
            body.append('<text:p>Faces <text:span text:style-name="tEmoji">\U0001F600 \U0001F680 \U0001F308</text:span> '
                        'among the words.</text:p>')
        for k in range(6):
            body.append("<text:p>%s</text:p>" % sentence(page * 10 + k, 30))
        page += 1
    return """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:styles>
  <draw:gradient draw:name="Sunrise" draw:style="linear" draw:start-color="#ffcc00" draw:end-color="#cc3300" draw:angle="900"/>
  <style:style style:name="Standard" style:family="paragraph"><style:text-properties style:font-name="Liberation Serif" fo:font-size="11pt"/></style:style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="pBreak" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:break-before="page"/></style:style>
  <style:style style:name="tEmoji" style:family="text"><style:text-properties style:font-name="Noto Color Emoji" fo:font-size="14pt"/></style:style>
  <style:style style:name="frInline" style:family="graphic"><style:graphic-properties style:vertical-pos="top" style:vertical-rel="baseline"/></style:style>
  <style:style style:name="frCrop" style:family="graphic"><style:graphic-properties style:vertical-pos="top" style:vertical-rel="baseline" fo:clip="rect(0.2cm, 0.3cm, 0.2cm, 0.3cm)"/></style:style>
  <style:style style:name="frFloat" style:family="graphic"><style:graphic-properties style:wrap="parallel" style:horizontal-pos="right" style:horizontal-rel="paragraph" style:vertical-pos="top" style:vertical-rel="paragraph"/></style:style>
  <style:style style:name="grShape" style:family="graphic"><style:graphic-properties draw:fill="gradient" draw:fill-gradient-name="Sunrise" svg:stroke-color="#003399" draw:stroke="solid" draw:shadow="visible" style:wrap="none" style:vertical-pos="from-top" style:vertical-rel="paragraph" style:horizontal-pos="from-left" style:horizontal-rel="paragraph"/></style:style>
  <style:style style:name="grArt" style:family="graphic"><style:graphic-properties draw:fill="solid" draw:fill-color="#3366cc" draw:stroke="none" style:wrap="none" style:vertical-pos="from-top" style:vertical-rel="paragraph" style:horizontal-pos="from-left" style:horizontal-rel="paragraph"/></style:style>
 </office:automatic-styles>
 <office:body><office:text>
%s
 </office:text></office:body>
</office:document>
""" % "\n".join(body)


def main():
    office_fixture.docx_from_flat_odf(sys.argv[1], "display", document, script_hash())
    return 0



if __name__ == "__main__":
    sys.exit(main())
