#!/usr/bin/env python3
"""Writes held-header-box.docx the way a template engine writes one: a VML
text box placed absolutely against the page in the header, and the same box
in the body; and held-keep-columns.docx, a heading kept with its paragraph
at the foot of a column. With --convert, the office suite then writes its own copy of it
(held-header-box-office.docx, where the boxes become drawings with a VML
fallback): the layout tests read both.

    python3 held_layout.py [--convert]   (in the folder the files go to)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

W = ('xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
     'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
     'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office"')


def vml_box(n, text, top):
    return ('<w:r><w:pict><v:shapetype id="_x0000_t202" coordsize="21600,21600" o:spt="202" '
            'path="m,l,21600r21600,l21600,xe"><v:stroke joinstyle="miter"/>'
            '<v:path gradientshapeok="t" o:connecttype="rect"/></v:shapetype>'
            '<v:shape id="Box%d" type="#_x0000_t202" style="position:absolute;margin-left:300pt;margin-top:%dpt;'
            'width:200pt;height:40pt;z-index:%d;mso-position-horizontal-relative:page;'
            'mso-position-vertical-relative:page" stroked="t">'
            '<v:textbox><w:txbxContent><w:p><w:r><w:t>%s</w:t></w:r></w:p></w:txbxContent></v:textbox>'
            '</v:shape></w:pict></w:r>') % (n, top, n, text)


def package():
    header = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:hdr %s><w:p>%s'
              '<w:r><w:t>Záhlaví</w:t></w:r></w:p></w:hdr>') % (W, vml_box(1, "Rámeček v záhlaví", 20))
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body>'
                '<w:p>%s<w:r><w:t>Text dokumentu.</w:t></w:r></w:p>'
                '<w:sectPr><w:headerReference w:type="default" r:id="rIdH"/><w:pgSz w:w="11906" w:h="16838"/>'
                '<w:pgMar w:top="1417" w:right="1417" w:bottom="1417" w:left="1417" w:header="708" '
                'w:footer="708" w:gutter="0"/></w:sectPr></w:body></w:document>') % (
                    W, vml_box(2, "Rámeček v textu", 300))
    write_package("held-header-box.docx", document,
                  [("header1.xml", "header", "rIdH", header)])


def write_package(path, document, parts):
    """A .docx of the document and its (name, kind, relationship id, text)
    parts."""
    types = ('<?xml version="1.0" encoding="UTF-8"?>'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Override PartName="/word/document.xml" ContentType="application/'
             'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>' +
             "".join('<Override PartName="/word/%s" ContentType="application/'
                     'vnd.openxmlformats-officedocument.wordprocessingml.%s+xml"/>' % (name, kind)
                     for name, kind, _, _ in parts) + '</Types>')
    rels = ('<?xml version="1.0" encoding="UTF-8"?>'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
            'officeDocument" Target="word/document.xml"/></Relationships>')
    doc_rels = ('<?xml version="1.0" encoding="UTF-8"?>'
                '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' +
                "".join('<Relationship Id="%s" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                        'relationships/%s" Target="%s"/>' % (rid, kind, name) for name, kind, rid, _ in parts) +
                '</Relationships>')
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in [("[Content_Types].xml", types), ("_rels/.rels", rels), ("word/document.xml", document),
                           ("word/_rels/document.xml.rels", doc_rels)] + [("word/" + n, t) for n, _, _, t in parts]:
            z.writestr(zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0)), text)


def keep_in_columns():
    """held-keep-columns.docx: two columns whose first ends with a heading
    kept with its next paragraph, where the heading fits but that paragraph's
    first lines fit only without the heading's space after: the office suite
    takes the heading to the next column."""
    words = "Praxe ve firmě, vedení týmu a správa projektů. " * 3
    para = lambda text, ppr="": "<w:p>%s<w:r><w:t xml:space=\"preserve\">%s</w:t></w:r></w:p>" % (
        "<w:pPr>%s</w:pPr>" % ppr if ppr else "", text)
    heading = ('<w:keepNext/><w:spacing w:before="240" w:after="120"/><w:rPr><w:b/><w:sz w:val="32"/></w:rPr>')
    body = [para("Jan Novák", heading)] + [para(words) for _ in range(13)] + [para("Vzdělání", heading),
                                                                               para(words)]
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:document %s><w:body>%s'
                '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="1134" w:bottom="1134" '
                'w:left="1134" w:header="709" w:footer="709" w:gutter="0"/><w:cols w:num="2" w:space="720"/>'
                '</w:sectPr></w:body></w:document>') % (W, "".join(body))
    styles = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:styles %s><w:docDefaults><w:rPrDefault>'
              '<w:rPr><w:rFonts w:ascii="Liberation Serif" w:hAnsi="Liberation Serif"/><w:sz w:val="22"/></w:rPr>'
              '</w:rPrDefault><w:pPrDefault><w:pPr><w:spacing w:after="160" w:line="259" w:lineRule="auto"/>'
              '</w:pPr></w:pPrDefault></w:docDefaults></w:styles>') % W
    write_package("held-keep-columns.docx", document, [("styles.xml", "styles", "rIdS", styles)])


def convert():
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                        "--convert-to", "docx", "--outdir", tmp + "/out", "held-header-box.docx"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.copy(os.path.join(tmp, "out", "held-header-box.docx"), "held-header-box-office.docx")


if __name__ == "__main__":
    package()
    keep_in_columns()
    if "--convert" in sys.argv[1:]:
        convert()
