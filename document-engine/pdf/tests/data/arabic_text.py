#!/usr/bin/env python3
"""Writes arabic-text.fodt, two Arabic paragraphs full of lam-alef pairs, one
set in Noto Naskh Arabic (which draws lam-alef as two glyphs, the alef
without advance) and one in Noto Sans Arabic (one ligature glyph), and has
the office suite make arabic-text.docx of it: the file the text-layer test
reads.

    python3 arabic_text.py   (in the folder the files go to)
"""
import os
import shutil
import subprocess
import tempfile

TEXT = "السلام عليكم. الأمل والإسلام لا إله إلا الله. كان الطلاب في الفصل."

FODT = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="Noto Naskh Arabic" svg:font-family="&apos;Noto Naskh Arabic&apos;"/>
  <style:font-face style:name="Noto Sans Arabic" svg:font-family="&apos;Noto Sans Arabic&apos;"/>
  <style:font-face style:name="DejaVu Sans" svg:font-family="&apos;DejaVu Sans&apos;"/>
 </office:font-face-decls>
 <office:styles>
  <style:default-style style:family="paragraph">
   <style:text-properties style:font-name="DejaVu Sans" fo:font-size="11pt"/>
  </style:default-style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="Naskh" style:family="paragraph">
   <style:paragraph-properties style:writing-mode="rl-tb" fo:text-align="end"/>
   <style:text-properties style:font-name-complex="Noto Naskh Arabic" style:font-size-complex="14pt"
     style:language-complex="ar" style:country-complex="EG"/>
  </style:style>
  <style:style style:name="Sans" style:family="paragraph">
   <style:paragraph-properties style:writing-mode="rl-tb" fo:text-align="end"/>
   <style:text-properties style:font-name-complex="Noto Sans Arabic" style:font-size-complex="14pt"
     style:language-complex="ar" style:country-complex="EG"/>
  </style:style>
 </office:automatic-styles>
 <office:body>
  <office:text>
   <text:p text:style-name="Naskh">%s</text:p>
   <text:p text:style-name="Sans">%s</text:p>
  </office:text>
 </office:body>
</office:document>
''' % (TEXT, TEXT)

if __name__ == "__main__":
    with open("arabic-text.fodt", "w", encoding="utf-8") as f:
        f.write(FODT)
    with tempfile.TemporaryDirectory() as tmp:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + tmp + "/profile", "--headless",
                        "--convert-to", "docx", "--outdir", tmp, "arabic-text.fodt"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.copy(os.path.join(tmp, "arabic-text.docx"), "arabic-text.docx")
    os.remove("arabic-text.fodt")
