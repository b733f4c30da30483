#!/usr/bin/env python3
"""Writes the held-readers-own-*.docx, .doc and .odt files: documents the
office suite makes of its own, each saved by it in the three formats that
the side readers are held to. Some come from the suite's own templates
(agendas, a fax, letters, a report), filled in as a user fills them: the
prompts of their placeholders replaced by text, one letter left with its
prompt. The others are HTML manuals of this system's packages, imported by
the suite and cut after their first pages.

    python3 held_office_own.py [NAME...]   (in the folder the files go to)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

TEMPLATES = "/usr/lib/libreoffice/share/template/common/wizard"
DOCS = "/usr/share/doc"

# name: (template, whether its placeholders are filled in)
FROM_TEMPLATES = {
    "agenda": ("agenda/1simple.ott", True),
    "agenda-blue": ("agenda/5blue.ott", True),
    "fax": ("fax/bus-classic_f.ott", True),
    "letter": ("letter/off-office_l.ott", True),
    "letter-prompt": ("letter/pri-redline_l.ott", False),
    "report": ("report/stl-01.ott", True),
}

# name: (manual, bytes of it kept at least)
MANUALS = {
    "manual-public": ("python3-public/html/using.html", 9000),
    "manual-re2": ("libre2-9/syntax.html", 9000),
    "manual-dnsmasq": ("dnsmasq-base/setup.html", 7000),
    "manual-zlib": ("zlib1g-dev/examples/zlib_how.html", 9000),
    "manual-passwd": ("base-passwd/users-and-groups.html", 9000),
}

FILLED = ("Děkujeme za Vaši objednávku ze dne 12. března. Zboží odešleme do konce měsíce "
          "a fakturu přiložíme k zásilce.")


def fill_placeholders(xml):
    """The placeholders' prompts replaced by a user's text."""
    return re.sub(r"<text:placeholder [^>]*>.*?</text:placeholder>", FILLED, xml)


def from_template(name, out_dir):
    template, fill = FROM_TEMPLATES[name]
    source = os.path.join(out_dir, "held-readers-own-%s.ott" % name)
    with zipfile.ZipFile(os.path.join(TEMPLATES, template)) as z_in, \
            zipfile.ZipFile(source, "w", zipfile.ZIP_DEFLATED) as z_out:
        for info in z_in.infolist():
            data = z_in.read(info)
            if info.filename == "content.xml" and fill:
                data = fill_placeholders(data.decode("utf-8")).encode("utf-8")
            z_out.writestr(info, data, zipfile.ZIP_STORED if info.filename == "mimetype" else zipfile.ZIP_DEFLATED)
    return source


def cut_manual(text, keep):
    """The manual's text up to the first block or table row that starts a
    line after `keep` bytes, its table closed, closed as a page."""
    for m in re.finditer(r"\n(?=<(h[1-6]|p|pre|ul|ol|dl|table|div|tr)[ >])", text):
        at = m.start()
        if at < keep:
            continue
        head = text[:at]
        open_tables = head.count("<table") - head.count("</table>")
        if open_tables == 0 and m.group(1) != "tr":
            return head + "\n</body></html>\n"
        if open_tables == 1 and m.group(1) == "tr":
            return head + "\n</table></body></html>\n"
    return text


def from_manual(name, out_dir):
    manual, keep = MANUALS[name]
    with open(os.path.join(DOCS, manual), encoding="utf-8") as f:
        text = cut_manual(f.read(), keep)
    source = os.path.join(out_dir, "held-readers-own-%s.html" % name)
    with open(source, "w", encoding="utf-8") as f:
        f.write(text)
    return source


def drop_thumbnail(path):
    """The .odt without the picture of its first page, which nothing reads."""
    kept = path + ".tmp"
    with zipfile.ZipFile(path) as z_in, zipfile.ZipFile(kept, "w", zipfile.ZIP_DEFLATED) as z_out:
        for info in z_in.infolist():
            if info.filename.startswith("Thumbnails/"):
                continue
            data = z_in.read(info)
            if info.filename == "META-INF/manifest.xml":
                data = re.sub(rb'<manifest:file-entry manifest:full-path="Thumbnails/[^"]*"[^>]*/>', b"", data)
            z_out.writestr(info, data, zipfile.ZIP_STORED if info.filename == "mimetype" else zipfile.ZIP_DEFLATED)
    os.replace(kept, path)


def main():
    chosen = [a for a in sys.argv[1:] if not a.startswith("--")] or list(FROM_TEMPLATES) + list(MANUALS)
    out_dir = os.getcwd()
    work = tempfile.mkdtemp(prefix="held-office-own")
    profile = os.path.join(work, "profile")
    try:
        templates = [from_template(n, work) for n in chosen if n in FROM_TEMPLATES]
        manuals = [from_manual(n, work) for n in chosen if n in MANUALS]
        for fmt in ("docx:MS Word 2007 XML", "doc:MS Word 97", "odt"):
            for sources, extra in ((templates, []), (manuals, ["--infilter=HTML (StarWriter)"])):
                if sources:
                    subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless"] + extra +
                                   ["--convert-to", fmt, "--outdir", out_dir] + sources,
                                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   env=dict(os.environ, LC_ALL="C.UTF-8"))
        for n in chosen:
            drop_thumbnail(os.path.join(out_dir, "held-readers-own-%s.odt" % n))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
