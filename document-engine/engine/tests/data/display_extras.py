#!/usr/bin/python3
"""Writes display-extras.docx into the folder given: python-docx makes a
one-page document with a header, and its parts are then edited by hand as a
word processor writes them: a tiled page background picture (a pale green
PNG) shown through the settings, a diagonal text watermark "CONFIDENTIAL" in
the header, and a comment on the second paragraph with two replies (the
replies tied to it through the extended comments part)."""
import io
import os
import re
import sys
import zipfile

import docx
from PIL import Image

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

WATERMARK = (
    '<w:r xmlns:w="%s" xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
    'xmlns:w10="urn:schemas-microsoft-com:office:word"><w:pict>'
    '<v:shapetype id="_x0000_t136" coordsize="21600,21600" o:spt="136" adj="10800" '
    'path="m@7,l@8,m@5,21600l@6,21600e"><v:path textpathok="t" o:connecttype="custom"/>'
    '<v:textpath on="t" fitshape="t"/></v:shapetype>'
    '<v:shape id="PowerPlusWaterMarkObject1" o:spid="_x0000_s2049" type="#_x0000_t136" '
    'style="position:absolute;margin-left:0;margin-top:0;width:412.4pt;height:137.45pt;rotation:315;'
    'z-index:-251657216;mso-position-horizontal:center;mso-position-horizontal-relative:margin;'
    'mso-position-vertical:center;mso-position-vertical-relative:margin" o:allowincell="f" '
    'fillcolor="#c0c0c0" stroked="f"><v:fill opacity=".5"/>'
    '<v:textpath style="font-family:&quot;Liberation Sans&quot;;font-size:1pt" string="CONFIDENTIAL"/>'
    '<w10:wrap anchorx="margin" anchory="margin"/></v:shape></w:pict></w:r>' % W)

COMMENTS = [
    ("0", "Ann Reviewer", "AR", "00000A01", None, "Please check this sentence."),
    ("1", "Ben Author", "BA", "00000A02", "00000A01", "Checked and kept."),
    ("2", "Ann Reviewer", "AR", "00000A03", "00000A01", "Thanks, resolved."),
]


def comments_xml():
    body = "".join(
        '<w:comment w:id="%s" w:author="%s" w:date="2026-01-05T10:00:00Z" w:initials="%s">'
        '<w:p w14:paraId="%s" w14:textId="77777777"><w:r><w:t>%s</w:t></w:r></w:p></w:comment>'
        % (cid, author, initials, para, text) for cid, author, initials, para, _, text in COMMENTS)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w:comments xmlns:w="%s" xmlns:w14="http://schemas.microsoft.com/office/word/2010/wordml">%s'
            '</w:comments>' % (W, body))


def comments_ex_xml():
    body = "".join(
        '<w15:commentEx w15:paraId="%s"%s w15:done="0"/>'
        % (para, ' w15:paraIdParent="%s"' % parent if parent else "") for _, _, _, para, parent, _ in COMMENTS)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
            '<w15:commentsEx xmlns:w15="http://schemas.microsoft.com/office/word/2012/wordml">%s'
            '</w15:commentsEx>' % body)


def main(out):
    d = docx.Document()
    d.sections[0].header.paragraphs[0].text = "Header of the extras"
    d.sections[0].header.paragraphs[0]._p.append(docx.oxml.parse_xml(WATERMARK))
    d.add_paragraph("A page with a background picture and a watermark behind its text.")
    d.add_paragraph("This sentence carries a comment thread.")
    d.add_paragraph("The last paragraph of the page.")
    raw = io.BytesIO()
    d.save(raw)

    tile = io.BytesIO()
    Image.new("RGB", (32, 32), (200, 240, 200)).save(tile, "PNG")

    src = zipfile.ZipFile(raw)
    parts = {name: src.read(name) for name in src.namelist()}
    doc = parts["word/document.xml"].decode()
    # The background: the first child of the document element.
    doc = re.sub(r"(<w:document[^>]*>)", r'\1<w:background w:color="FFFFFF"><v:background id="_x0000_s1025" '
                 r'o:bwmode="white" o:targetscreensize="1024,768"><v:fill r:id="rIdTile" o:title="tile" '
                 r'recolor="t" type="tile"/></v:background></w:background>', doc, count=1)
    # The thread's anchor: the whole second paragraph, for the comment and
    # both replies.
    anchor = "This sentence carries a comment thread."
    start = "".join('<w:commentRangeStart w:id="%s"/>' % c[0] for c in COMMENTS)
    end = "".join('<w:commentRangeEnd w:id="%s"/><w:r><w:commentReference w:id="%s"/></w:r>' % (c[0], c[0])
                  for c in COMMENTS)
    doc = re.sub(r"(<w:p>|<w:p [^>]*>)((?:(?!</w:p>).)*?%s.*?)(</w:p>)" % re.escape(anchor),
                 lambda m: m.group(1) + start + m.group(2) + end + m.group(3), doc, count=1, flags=re.S)
    assert "commentReference" in doc
    parts["word/document.xml"] = doc.encode()

    settings = parts["word/settings.xml"].decode()
    settings = re.sub(r"(<w:settings[^>]*>)(.*?<w:zoom[^>]*/>)?", lambda m: m.group(0) + "<w:displayBackgroundShape/>",
                      settings, count=1, flags=re.S)
    parts["word/settings.xml"] = settings.encode()

    rels = parts["word/_rels/document.xml.rels"].decode()
    rels = rels.replace("</Relationships>",
                        '<Relationship Id="rIdTile" Type="%s/image" Target="media/tile.png"/>'
                        '<Relationship Id="rIdComments" Type="%s/comments" Target="comments.xml"/>'
                        '<Relationship Id="rIdCommentsEx" '
                        'Type="http://schemas.microsoft.com/office/2011/relationships/commentsExtended" '
                        'Target="commentsExtended.xml"/></Relationships>' % (REL, REL))
    parts["word/_rels/document.xml.rels"] = rels.encode()
    parts["word/media/tile.png"] = tile.getvalue()
    parts["word/comments.xml"] = comments_xml().encode()
    parts["word/commentsExtended.xml"] = comments_ex_xml().encode()

    types = parts["[Content_Types].xml"].decode()
    if 'Extension="png"' not in types:
        types = types.replace("<Default ", '<Default Extension="png" ContentType="image/png"/><Default ', 1)
    wml = "application/vnd.openxmlformats-officedocument.wordprocessingml."
    types = types.replace("</Types>",
                          '<Override PartName="/word/comments.xml" ContentType="%scomments+xml"/>'
                          '<Override PartName="/word/commentsExtended.xml" ContentType="%scommentsExtended+xml"/>'
                          '</Types>' % (wml, wml))
    parts["[Content_Types].xml"] = types.encode()

    with zipfile.ZipFile(os.path.join(out, "display-extras.docx"), "w", zipfile.ZIP_DEFLATED) as z:
        for name in ["[Content_Types].xml"] + [n for n in parts if n != "[Content_Types].xml"]:
            z.writestr(name, parts[name])


if __name__ == "__main__":
    main(sys.argv[1])
