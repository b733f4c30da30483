"""Prints what python-docx reads of a .docx's body as one JSON line: each
paragraph's text and each table's cell texts (a cell spanning columns once).

Usage: docx_texts.py FILE
"""
import json
import sys

import docx

def cells(row):
    seen = []
    for c in row.cells:
        if not seen or seen[-1] is not c._tc:
            seen.append(c._tc)
            yield c.text


d = docx.Document(sys.argv[1])
print(json.dumps({
    "paragraphs": [p.text for p in d.paragraphs],
    "tables": [[list(cells(row)) for row in t.rows] for t in d.tables],
}, ensure_ascii=False))
