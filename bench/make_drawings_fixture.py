#!/usr/bin/python3
"""Makes the drawing-heavy benchmark document: 300 pictures (inline and
anchored, some cropped), 100 shapes and text boxes, written as a flat ODF
document and saved as .docx by the office suite headless.

    make_drawings_fixture.py OUT.docx

The result is cached: OUT.docx.stamp holds a hash of this script, and while it
matches and OUT.docx exists nothing is made again.  Exit status 0 means OUT.docx
is ready.
"""
import base64
import struct
import sys
import zlib

import office_fixture

PICTURES = 300
SHAPES = 100


def script_hash():
    return office_fixture.script_hash(__file__)


def png(w, h, colour):
    raw = b"".join(b"\x00" + bytes(colour) * w for _ in range(h))

    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def document():
    body = []
    for i in range(PICTURES):
        data = base64.b64encode(png(40 + i % 60, 30 + i % 45, (i * 7 % 256, i * 13 % 256, i * 29 % 256))).decode()
        anchored = i % 3 == 0
        style = "frFloat" if anchored else "frInline"
        anchor = "paragraph" if anchored else "as-char"
        body.append('<text:p>Picture %d: <draw:frame draw:style-name="%s" draw:name="Picture%d" '
                    'text:anchor-type="%s" svg:width="3cm" svg:height="2cm"><draw:image><office:binary-data>%s'
                    '</office:binary-data></draw:image><svg:desc>Picture number %d</svg:desc></draw:frame></text:p>'
                    % (i, style, i, anchor, data, i))
    for i in range(SHAPES):
        if i % 2:
            body.append('<text:p>Box %d: <draw:frame draw:style-name="frBox" draw:name="Box%d" '
                        'text:anchor-type="paragraph" svg:x="8cm" svg:y="0cm" svg:width="5cm" svg:height="2cm">'
                        '<draw:text-box><text:p>Text box %d</text:p></draw:text-box></draw:frame></text:p>' % (i, i, i))
        else:
            body.append('<text:p>Shape %d: <draw:custom-shape draw:style-name="grShape" draw:name="Shape%d" '
                        'text:anchor-type="paragraph" svg:x="1cm" svg:y="0.5cm" svg:width="5cm" svg:height="2.5cm">'
                        '<text:p>Shape %d</text:p><draw:enhanced-geometry svg:viewBox="0 0 21600 21600" '
                        'draw:type="ellipse" draw:enhanced-path="U 10800 10800 10800 10800 0 360 Z N"/>'
                        '</draw:custom-shape></text:p>' % (i, i, i))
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
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="frInline" style:family="graphic"><style:graphic-properties style:vertical-pos="top" style:vertical-rel="baseline"/></style:style>
  <style:style style:name="frFloat" style:family="graphic"><style:graphic-properties style:wrap="parallel" style:horizontal-pos="right" style:horizontal-rel="paragraph" style:vertical-pos="top" style:vertical-rel="paragraph" fo:clip="rect(0.1cm, 0.1cm, 0.1cm, 0.1cm)"/></style:style>
  <style:style style:name="grShape" style:family="graphic"><style:graphic-properties draw:fill="gradient" draw:fill-gradient-name="Sunrise" svg:stroke-color="#003399" draw:stroke="solid" draw:shadow="visible" style:wrap="none" style:vertical-pos="from-top" style:vertical-rel="paragraph" style:horizontal-pos="from-left" style:horizontal-rel="paragraph"/></style:style>
  <style:style style:name="frBox" style:family="graphic"><style:graphic-properties fo:border="0.06pt solid #000000" fo:background-color="#ffffcc" style:wrap="parallel" style:vertical-pos="from-top" style:vertical-rel="paragraph" style:horizontal-pos="from-left" style:horizontal-rel="paragraph"/></style:style>
 </office:automatic-styles>
 <office:body><office:text>
%s
 </office:text></office:body>
</office:document>
""" % "\n".join(body)


def main():
    office_fixture.docx_from_flat_odf(sys.argv[1], "drawings", document, script_hash(), timeout=600)
    return 0



if __name__ == "__main__":
    sys.exit(main())
