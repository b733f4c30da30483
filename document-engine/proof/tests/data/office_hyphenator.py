"""Asks the office suite's hyphenator for every possible break of words.

Reads lines "lang<TAB>country<TAB>word" from the file named first and writes
"word<TAB>positions" lines (positions: characters before which a hyphen may
go, comma-separated) to the file named second, then the seconds the
hyphenator's calls took on a last line "#time<TAB>seconds". The suite runs
headless on a private profile and a pipe of its own and is ended afterwards.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.lang import Locale


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def main(inp, out):
    # The suite's profile and its own temporary files, which it leaves when
    # it is ended, in one folder that goes at the end.
    scratch = tempfile.mkdtemp(prefix="hyph-office-")
    profile = os.path.join(scratch, "profile")
    pipe = "hyphenator%d" % os.getpid()
    office = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--norestore", "--nologo",
         "-env:UserInstallation=file://" + profile,
         "--accept=pipe,name=%s;urp;" % pipe],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        env=dict(os.environ, TMPDIR=scratch))
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        ctx = None
        for _ in range(240):
            try:
                ctx = resolver.resolve(
                    "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                break
            except Exception:
                time.sleep(0.25)
        if ctx is None:
            sys.exit("the office suite did not answer")
        lingu = ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.linguistic2.LinguServiceManager", ctx)
        hyphenator = lingu.getHyphenator()
        margins = (prop("HyphMinLeading", 2), prop("HyphMinTrailing", 2),
                   prop("HyphMinWordLength", 2))
        lines = []
        spent = 0.0
        with open(inp, encoding="utf-8") as f:
            for line in f:
                lang, country, word = line.rstrip("\n").split("\t")
                locale = Locale(lang, country, "")
                start = time.perf_counter()
                found = hyphenator.createPossibleHyphens(word, locale, margins)
                spent += time.perf_counter() - start
                points = [] if found is None else [p + 1 for p in found.getHyphenationPositions()]
                lines.append("%s\t%s\n" % (word, ",".join(str(p) for p in points)))
        with open(out, "w", encoding="utf-8") as f:
            f.writelines(lines)
            f.write("#time\t%f\n" % spent)
    finally:
        office.terminate()
        try:
            office.wait(timeout=20)
        except subprocess.TimeoutExpired:
            office.kill()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
