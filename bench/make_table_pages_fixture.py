#!/usr/bin/python3
"""Makes the long table benchmark document: 40 tables of 200 rows (two
repeated header rows, merged cells, a nested table each) and 1,000 formulas,
about 300 pages, written as flat ODF and saved as .docx by the office suite,
so formulas arrive as OMML and tables with a word processor's markup.

    make_table_pages_fixture.py OUT.docx

The result is cached: OUT.docx.stamp holds a hash of this script, and while it
matches and OUT.docx exists nothing is made again.  Exit status 0 means OUT.docx
is ready.
"""
import sys

import office_fixture

TABLES = 40
ROWS = 200
FORMULAS = 1000
WORDS = "alpha beta gamma delta epsilon zeta theta kappa lambda sigma omega river stone cloud field".split()

# The office suite's formula module reads the formula from its annotation.
MATH = ('<draw:frame draw:name="F%d" text:anchor-type="as-char" svg:width="2cm" svg:height="0.6cm">'
        '<draw:object><math:math display="inline"><math:semantics><math:mrow>'
        '<math:mfrac><math:mi>a</math:mi><math:mn>{0}</math:mn></math:mfrac><math:mo>+</math:mo>'
        '<math:msup><math:mi>x</math:mi><math:mn>2</math:mn></math:msup></math:mrow>'
        '<math:annotation encoding="StarMath 5.0">a over {0} + x^2</math:annotation>'
        '</math:semantics></math:math></draw:object></draw:frame>')


def script_hash():
    return office_fixture.script_hash(__file__)


def cell(text, extra=""):
    return ('<table:table-cell table:style-name="C"%s office:value-type="string">'
            '<text:p text:style-name="P">%s</text:p></table:table-cell>') % (extra, text)


def words(n, seed):
    return " ".join(WORDS[(seed * 7 + k * 3) % len(WORDS)] for k in range(n))


def table(t, formulas):
    rows = []
    for r in range(ROWS):
        if r % 50 == 7:
            rows.append("<table:table-row>%s<table:covered-table-cell/>%s</table:table-row>" % (
                cell("merged %d.%d" % (t, r), ' table:number-columns-spanned="2"'), cell("end")))
        elif r == 20:
            inner = ('<table:table-cell table:style-name="C" office:value-type="string">'
                     '<table:table table:name="I%d"><table:table-column table:number-columns-repeated="2"/>'
                     '<table:table-row>%s%s</table:table-row></table:table>'
                     '<text:p text:style-name="P">after</text:p></table:table-cell>') % (t, cell("in a"), cell("in b"))
            rows.append("<table:table-row>%s%s%s</table:table-row>" % (cell("nested"), inner, cell("end")))
        else:
            middle = words(4 + (r % 9), t * ROWS + r)
            if formulas:
                middle += " " + MATH.format(r) % formulas.pop()
            rows.append("<table:table-row>%s%s%s</table:table-row>" % (cell("%d.%d" % (t, r)), cell(middle),
                                                                        cell(words(2, r))))
    return ('<table:table table:name="T%d" table:style-name="T"><table:table-column table:style-name="CA"/>'
            '<table:table-column table:style-name="CB"/><table:table-column table:style-name="CA"/>'
            '<table:table-header-rows><table:table-row>%s%s%s</table:table-row>'
            '<table:table-row>%s%s%s</table:table-row></table:table-header-rows>%s</table:table>') % (
                t, cell("Code"), cell("Description"), cell("Place"), cell("id"), cell("what"), cell("where"),
                "".join(rows))


def source():
    per_table = FORMULAS // TABLES
    body = []
    n = 0
    for t in range(TABLES):
        body.append('<text:p text:style-name="P">Table %d of the stock list.</text:p>' % (t + 1))
        formulas = list(range(n, n + per_table))
        n += per_table
        body.append(table(t, formulas))
    doc = ('<?xml version="1.0" encoding="UTF-8"?>'
           '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"'
           ' xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"'
           ' xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"'
           ' xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"'
           ' xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"'
           ' xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"'
           ' xmlns:math="http://www.w3.org/1998/Math/MathML"'
           ' xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"'
           ' office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">'
           '<office:automatic-styles>'
           '<style:style style:name="T" style:family="table"><style:table-properties style:width="17cm"'
           ' table:align="left"/></style:style>'
           '<style:style style:name="CA" style:family="table-column"><style:table-column-properties'
           ' style:column-width="4cm"/></style:style>'
           '<style:style style:name="CB" style:family="table-column"><style:table-column-properties'
           ' style:column-width="9cm"/></style:style>'
           '<style:style style:name="C" style:family="table-cell"><style:table-cell-properties'
           ' fo:padding="0.1cm" fo:border="0.5pt solid #000000"/></style:style>'
           '<style:style style:name="P" style:family="paragraph"/>'
           '</office:automatic-styles><office:body><office:text>%s</office:text></office:body>'
           '</office:document>') % "".join(body)
    return doc


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    office_fixture.docx_from_flat_odf(sys.argv[1], "tables", source, script_hash())



if __name__ == "__main__":
    main()
