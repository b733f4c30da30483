#!/usr/bin/python3
"""Makes the long page-road benchmark document, about 300 pages: every page
with a header, a "Page N of M" footer, two footnotes and a floating picture,
a text box every tenth page, the sections taking turns between one and two
columns. It is written as flat ODF (the page road's styles) and saved as
.docx by the office suite.

    make_page_road_fixture.py OUT.docx [PAGES]

The result is cached: OUT.docx.stamp holds a hash of this script and the page
count, and while it matches and OUT.docx exists nothing is made again. Exit
status 0 means OUT.docx is ready.
"""
import sys

import office_fixture

WORDS = ("the can fills runs footers pages hold over around carries and body several it every each so "
         "part sentence that with road a here headers of page only text").split()
PAGES_PER_SECTION = 10
# A small grey picture (60 x 40 pixels).
PNG = ("iVBORw0KGgoAAAANSUhEUgAAADwAAAAoCAIAAAAt2Q6oAAAAOklEQVR42u3OQQkAAAgEsAt2/TGWKXwIgwVYpn0n0tLS0tLS0tLS0tLS"
       "0tLS0tLS0tLS0tLS0tLSlxbTRLimL9Yi9QAAAABJRU5ErkJggg==")

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
  xmlns:xlink="http://www.w3.org/1999/xlink"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="Liberation Serif" svg:font-family="&apos;Liberation Serif&apos;" style:font-family-generic="roman"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0cm" fo:line-height="100%"/>
   <style:text-properties style:font-name="Liberation Serif" fo:font-size="11pt" fo:language="en" fo:country="US" fo:hyphenate="false"/>
  </style:default-style>
  <style:style style:name="Standard" style:family="paragraph"/>
  <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Standard" style:default-outline-level="1">
   <style:paragraph-properties fo:margin-top="0.4cm" fo:margin-bottom="0.2cm" fo:keep-with-next="always"/>
   <style:text-properties fo:font-size="16pt" fo:font-weight="bold"/>
  </style:style>
  <style:style style:name="Footnote" style:family="paragraph" style:parent-style-name="Standard"><style:text-properties fo:font-size="9pt"/></style:style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="P" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-bottom="0.2cm"/></style:style>
  <style:style style:name="fr1" style:family="graphic">
   <style:graphic-properties style:wrap="parallel" style:number-wrapped-paragraphs="no-limit" fo:margin-left="0.2cm" fo:margin-right="0.2cm" fo:margin-top="0cm" fo:margin-bottom="0.2cm" style:vertical-pos="top" style:vertical-rel="paragraph" style:horizontal-pos="left" style:horizontal-rel="paragraph"/>
  </style:style>
  <style:style style:name="fr2" style:family="graphic">
   <style:graphic-properties style:wrap="parallel" style:number-wrapped-paragraphs="no-limit" fo:margin-left="0.2cm" fo:margin-right="0.2cm" fo:border="0.5pt solid #000000" fo:padding="0.1cm" style:vertical-pos="top" style:vertical-rel="paragraph" style:horizontal-pos="right" style:horizontal-rel="paragraph"/>
  </style:style>
  <style:style style:name="Sect1" style:family="section">
   <style:section-properties text:dont-balance-text-columns="false">
    <style:columns fo:column-count="2" fo:column-gap="0.6cm"/>
   </style:section-properties>
  </style:style>
  <style:page-layout style:name="PM">
   <style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm" fo:margin-top="1.5cm" fo:margin-bottom="1.5cm" fo:margin-left="2cm" fo:margin-right="2cm"/>
   <style:header-style><style:header-footer-properties fo:min-height="0cm" fo:margin-bottom="0.4cm"/></style:header-style>
   <style:footer-style><style:header-footer-properties fo:min-height="0cm" fo:margin-top="0.4cm"/></style:footer-style>
  </style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="PM">
   <style:header><text:p text:style-name="Standard">Road report</text:p></style:header>
   <style:header-left><text:p text:style-name="Standard">Road report, even page</text:p></style:header-left>
   <style:footer><text:p text:style-name="Standard">Page <text:page-number text:select-page="current">1</text:page-number> of <text:page-count>1</text:page-count></text:p></style:footer>
  </style:master-page>
 </office:master-styles>
 <office:body>
  <office:text>
"""

TAIL = """  </office:text>
 </office:body>
</office:document>
"""


def script_hash(pages):
    return office_fixture.script_hash(__file__, str(pages))


def words(n, seed):
    text = " ".join(WORDS[(seed * 7 + k * 5) % len(WORDS)] for k in range(n))
    return text[0].upper() + text[1:] + "."


def note(n, seed):
    return ('<text:note text:id="ftn%d" text:note-class="footnote"><text:note-citation>%d</text:note-citation>'
            '<text:note-body><text:p text:style-name="Footnote">%s</text:p></text:note-body></text:note>'
            % (n, n, words(18, seed)))


def page(k, notes):
    """The paragraphs of about one page of one column."""
    out = []
    picture = ('<draw:frame draw:style-name="fr1" draw:name="Picture%d" text:anchor-type="paragraph" svg:x="0cm" '
               'svg:y="0cm" svg:width="4cm" svg:height="3cm" draw:z-index="%d"><draw:image><office:binary-data>%s'
               '</office:binary-data></draw:image></draw:frame>' % (k, k, PNG))
    box = ''
    if k % 10 == 5:
        box = ('<draw:frame draw:style-name="fr2" draw:name="Box%d" text:anchor-type="paragraph" svg:width="5cm" '
               'svg:height="2.5cm" draw:z-index="%d"><draw:text-box><text:p text:style-name="Standard">%s</text:p>'
               '</draw:text-box></draw:frame>' % (k, 1000 + k, words(24, k + 3)))
    for p in range(6):
        seed = k * 6 + p
        body = words(157, seed)
        if p == 0:
            body = picture + body
        if p == 2:
            body = box + body
        if p in (1, 4):
            notes[0] += 1
            body = body[:-1] + note(notes[0], seed) + "."
        out.append('   <text:p text:style-name="P">%s</text:p>' % body)
    return out


def document(pages):
    lines = [HEAD]
    notes = [0]
    k = 0
    section = 0
    while k < pages:
        two = section % 2 == 1
        lines.append('   <text:h text:style-name="Heading_20_1" text:outline-level="1">Part %d</text:h>' % (section + 1))
        if two:
            lines.append('   <text:section text:style-name="Sect1" text:name="Columns%d">' % section)
        for _ in range(PAGES_PER_SECTION):
            if k >= pages:
                break
            lines.extend(page(k, notes))
            k += 1
        if two:
            lines.append('   </text:section>')
        section += 1
    lines.append(TAIL)
    return "\n".join(lines)


def main():
    pages = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    office_fixture.docx_from_flat_odf(sys.argv[1], "page-road-long", lambda: document(pages), script_hash(pages))
    return 0



if __name__ == "__main__":
    sys.exit(main())
