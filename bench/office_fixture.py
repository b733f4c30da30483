"""What the benchmark fixture scripts share: a fixture is a .docx the office
suite makes from a flat ODF text, and it is made again only when its stamp
(a hash of the script that writes the text, and of what else the text is
made from) changes."""

import hashlib
import os
import shutil
import subprocess
import tempfile


def script_hash(script, extra=""):
    with open(os.path.abspath(script), "rb") as f:
        return hashlib.sha256(f.read() + extra.encode()).hexdigest()


def is_current(out, want):
    stamp = out + ".stamp"
    if os.path.exists(out) and os.path.exists(stamp):
        with open(stamp) as f:
            return f.read().strip() == want
    return False


def docx_from_flat_odf(out, name, text, want, timeout=900):
    """Has the office suite turn `text` (written as NAME.fodt) into a .docx at
    `out`, with its stamp `want`; nothing is done while `out` is current.
    `text` may be a function giving the text, so that it is not made then."""
    out = os.path.abspath(out)
    if is_current(out, want):
        return
    os.makedirs(os.path.dirname(out), exist_ok=True)
    with tempfile.TemporaryDirectory(prefix="sevo-%s-fixture-" % name) as work:
        src = os.path.join(work, name + ".fodt")
        with open(src, "w", encoding="utf-8") as f:
            f.write(text() if callable(text) else text)
        subprocess.run(["soffice", "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
                        "--convert-to", "docx", "--outdir", work, src],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout)
        made = os.path.join(work, name + ".docx")
        if not os.path.exists(made):
            raise SystemExit("the office suite wrote no document")
        shutil.move(made, out + ".tmp")
        os.replace(out + ".tmp", out)
    with open(out + ".stamp", "w") as f:
        f.write(want + "\n")
