"""Writes a macro-enabled Word package holding what the model keeps rather
than models: a macro project with a related part, a custom XML item with its
properties, a font table, an embedded object with its picture, a glossary of
one building block, and a part behind a relationship no reader models.

    kept_fixture.py OUT.docm
"""
import sys
import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
RELS = "http://schemas.openxmlformats.org/package/2006/relationships"
V = "urn:schemas-microsoft-com:vml"
O = "urn:schemas-microsoft-com:office:office"
# A picture of one white pixel, the embedded object's face.
PNG = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010802000000907753de"
                    "0000000c4944415408d763f8ffff3f0005fe02fea7d6a4f40000000049454e44ae426082")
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
    '<Default Extension="png" ContentType="image/png"/>'
    '<Override PartName="/word/embeddings/oleObject1.bin" ContentType="application/vnd.openxmlformats-officedocument.oleObject"/>'
    '<Override PartName="/word/glossary/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.glossary+xml"/>'
    "</Types>",
    "_rels/.rels": rels(("rId1", R + "/officeDocument", "word/document.xml")),
    "word/document.xml": DECL + '<w:document xmlns:w="%s" xmlns:r="%s" xmlns:v="%s" xmlns:o="%s"><w:body>'
    "<w:p><w:r><w:t>Kept parts</w:t></w:r></w:p>"
    '<w:p><w:r><w:object w:dxaOrig="1440" w:dyaOrig="720"><v:shape id="_x0000_i1025" style="width:72pt;height:36pt" '
    'o:ole=""><v:imagedata r:id="rId5" o:title=""/></v:shape><o:OLEObject Type="Embed" ProgID="Package" '
    'ShapeID="_x0000_i1025" DrawAspect="Content" ObjectID="_1700000001" r:id="rId6"/></w:object></w:r></w:p>'
    "<w:sectPr/></w:body></w:document>" % (W, R, V, O),
    "word/_rels/document.xml.rels": rels(
        ("rId1", "http://schemas.microsoft.com/office/2006/relationships/vbaProject", "vbaProject.bin"),
        ("rId2", R + "/customXml", "../customXml/item1.xml"),
        ("rId3", R + "/fontTable", "fontTable.xml"),
        ("rId4", "http://schemas.microsoft.com/office/2011/relationships/people", "people.xml"),
        ("rId5", R + "/image", "media/image1.png"),
        ("rId6", R + "/oleObject", "embeddings/oleObject1.bin"),
        ("rId7", R + "/glossaryDocument", "glossary/document.xml")),
    "word/media/image1.png": PNG,
    "word/embeddings/oleObject1.bin": b"\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1" + bytes(range(200)),
    "word/glossary/document.xml": DECL + '<w:glossaryDocument xmlns:w="%s"><w:docParts><w:docPart><w:docPartPr>'
    '<w:name w:val="Greeting"/><w:category><w:name w:val="General"/><w:gallery w:val="autoTxt"/></w:category>'
    '<w:guid w:val="{6A1E4B2C-0000-4000-8000-000000000002}"/></w:docPartPr><w:docPartBody><w:p><w:r>'
    "<w:t>Kind regards</w:t></w:r></w:p></w:docPartBody></w:docPart></w:docParts></w:glossaryDocument>" % W,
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
