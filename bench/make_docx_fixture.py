#!/usr/bin/python3
"""Makes the long benchmark document: about 300 pages of headings, bulleted and
numbered lists and body text taken from the licence texts on this machine.

python3-docx writes the document, then the office suite opens it headless and
saves it again as .docx, so the package carries a word processor's markup
(styles, settings, run properties, revision ids) and not only python-docx's.

    make_docx_fixture.py OUT.docx

The result is cached: OUT.docx.stamp holds a hash of this script, and while it
matches and OUT.docx exists nothing is made again.  Exit status 0 means OUT.docx
is ready.
"""
import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile

PARAGRAPHS = 3600  # about 300 Letter pages at the default styles


def script_hash():
    with open(os.path.abspath(__file__), "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def licence_paragraphs():
    out = []
    for path in sorted(glob.glob("/usr/share/common-licenses/*")):
        if not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        # Control characters (form feeds in some licences) are not XML text.
        text = re.sub(r"[\x00-\x08\x0b\x0c\x0e-\x1f]", "", text)
        for block in text.split("\n\n"):
            block = " ".join(block.split())
            if block:
                out.append(block)
    return out


def write_source(path):
    import docx

    paras = licence_paragraphs()
    if not paras:
        raise SystemExit("no licence texts under /usr/share/common-licenses")
    d = docx.Document()
    d.core_properties.title = "Licence texts"
    n = 0
    while n < PARAGRAPHS:
        for i, text in enumerate(paras):
            if n >= PARAGRAPHS:
                break
            if i % 40 == 0:
                d.add_heading(text[:70], 1)
            elif i % 13 == 0:
                d.add_heading(text[:70], 2 + (i // 13) % 2)
            elif i % 5 == 0:
                d.add_paragraph(text[:240], style="List Bullet")
            elif i % 11 == 0:
                d.add_paragraph(text[:240], style="List Number")
            elif i % 9 == 0:
                # A paragraph of several runs: plain, bold and italic words.
                p = d.add_paragraph()
                words = text.split(" ")
                third = max(1, len(words) // 3)
                p.add_run(" ".join(words[:third]) + " ")
                p.add_run(" ".join(words[third:2 * third]) + " ").bold = True
                p.add_run(" ".join(words[2 * third:])).italic = True
            else:
                d.add_paragraph(text)
            n += 1
    d.save(path)


def resave_with_office_suite(source, out_dir, work):
    profile = os.path.join(work, "profile")
    cmd = [
        "soffice",
        "-env:UserInstallation=file://" + profile,
        "--headless",
        "--convert-to",
        "docx",
        "--outdir",
        out_dir,
        source,
    ]
    subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=900)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__)
    out = os.path.abspath(sys.argv[1])
    stamp = out + ".stamp"
    want = script_hash()
    if os.path.exists(out) and os.path.exists(stamp):
        with open(stamp) as f:
            if f.read().strip() == want:
                return
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="sevo-docx-fixture-") as work:
        source = os.path.join(work, "long.docx")
        write_source(source)
        saved_dir = os.path.join(work, "saved")
        os.makedirs(saved_dir)
        resave_with_office_suite(source, saved_dir, work)
        saved = os.path.join(saved_dir, "long.docx")
        if not os.path.exists(saved):
            raise SystemExit("the office suite wrote no document")
        shutil.move(saved, out + ".tmp")
        os.replace(out + ".tmp", out)
    with open(stamp, "w") as f:
        f.write(want + "\n")


if __name__ == "__main__":
    main()
