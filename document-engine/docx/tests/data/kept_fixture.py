"""Writes a macro-enabled Word package holding what the model keeps rather
than models: a macro project with a related part, a custom XML item with its
properties, a font table, and a part behind a relationship no reader models.

    kept_fixture.py OUT.docm
"""
import sys
import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
RELS = "http://schemas.openxmlformats.org/package/2006/relationships"
DECL = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'


def rels(*entries):
    body = "".join('<Relationship Id="%s" Type="%s" Target="%s"/>' % e for e in entries)
    return DECL + '<Relationships xmlns="%s">%s</Relationships>' % (RELS, body)


parts = {
    "[Content_Types].xml": DECL + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Default Extension="bin" ContentType="application/vnd.ms-office.vbaProject"/>'
    '<Override PartName="/word/document.xml" ContentType="application/vnd.ms-word.document.macroEnabled.main+xml"/>'
    '<Override PartName="/word/fontTable.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/>'
    '<Override PartName="/word/vbaData.xml" ContentType="application/vnd.ms-word.vbaData+xml"/>'
    '<Override PartName="/word/people.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.people+xml"/>'
    '<Override PartName="/customXml/itemProps1.xml" ContentType="application/vnd.openxmlformats-officedocument.customXmlProperties+xml"/>'
    "</Types>",
    "_rels/.rels": rels(("rId1", R + "/officeDocument", "word/document.xml")),
    "word/document.xml": DECL + '<w:document xmlns:w="%s"><w:body><w:p><w:r><w:t>Kept parts</w:t></w:r></w:p>'
    "<w:sectPr/></w:body></w:document>" % W,
    "word/_rels/document.xml.rels": rels(
        ("rId1", "http://schemas.microsoft.com/office/2006/relationships/vbaProject", "vbaProject.bin"),
        ("rId2", R + "/customXml", "../customXml/item1.xml"),
        ("rId3", R + "/fontTable", "fontTable.xml"),
        ("rId4", "http://schemas.microsoft.com/office/2011/relationships/people", "people.xml")),
    "word/vbaProject.bin": bytes(range(256)) * 4,
    "word/_rels/vbaProject.bin.rels": rels(("rId1", "http://schemas.microsoft.com/office/2006/relationships/wordVbaData",
                                            "vbaData.xml")),
    "word/vbaData.xml": DECL + '<wne:vbaSuppData xmlns:wne="http://schemas.microsoft.com/office/word/2006/wordml">'
    '<wne:mcds><wne:mcd wne:macroName="PROJECT.MODULE1.RUN" wne:name="Project.Module1.Run"/></wne:mcds>'
    "</wne:vbaSuppData>",
    "word/fontTable.xml": DECL + '<w:fonts xmlns:w="%s"><w:font w:name="Liberation Serif"><w:family w:val="roman"/>'
    "</w:font></w:fonts>" % W,
    "word/people.xml": DECL + '<w15:people xmlns:w15="http://schemas.microsoft.com/office/word/2012/wordml">'
    '<w15:person w15:author="Ann"/></w15:people>',
    "customXml/item1.xml": '<?xml version="1.0"?><data xmlns="urn:example:kept"><value>42 &amp; more</value></data>',
    "customXml/_rels/item1.xml.rels": rels(("rId1", R + "/customXmlProps", "itemProps1.xml")),
    "customXml/itemProps1.xml": DECL + '<ds:datastoreItem ds:itemID="{6A1E4B2C-0000-4000-8000-000000000001}" '
    'xmlns:ds="http://schemas.openxmlformats.org/officeDocument/2006/customXml"><ds:schemaRefs/></ds:datastoreItem>',
}

with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in parts.items():
        z.writestr(name, data if isinstance(data, bytes) else data.encode("utf-8"))
