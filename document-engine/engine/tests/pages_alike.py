#!/usr/bin/python3
"""Whether two PDF files lay a document out alike: the same number of pages,
and on every page the same words, give or take a few.

    pages_alike.py ours.pdf theirs.pdf

Per page the words (NFKC, soft hyphens dropped) are compared as multisets;
they may differ by at most 3 % of the page's words or 12 words, whichever is
more. Prints what differs and exits 1 when the files are not alike, 2 when a
file cannot be read.
"""
import collections
import subprocess
import sys
import unicodedata

SHARE = 0.03
LEAST = 12


def pages(pdf):
    out = subprocess.run(["pdfinfo", pdf], capture_output=True, text=True, check=True).stdout
    for line in out.splitlines():
        if line.startswith("Pages:"):
            return int(line.split()[1])
    raise ValueError("no page count in " + pdf)


def words(pdf, page):
    text = subprocess.run(["pdftotext", "-q", "-f", str(page), "-l", str(page), "-enc", "UTF-8", pdf, "-"],
                          capture_output=True, text=True, check=True).stdout
    text = unicodedata.normalize("NFKC", text).replace("\u00ad", "")
    return collections.Counter(text.split())


def alike(ours, theirs):
    """The differences as lines of text; empty when the files are alike."""
    problems = []
    n, m = pages(ours), pages(theirs)
    if n != m:
        problems.append("pages: %d against %d" % (n, m))
    for p in range(1, min(n, m) + 1):
        a, b = words(ours, p), words(theirs, p)
        diff = (a - b) + (b - a)
        count = sum(diff.values())
        allowed = max(SHARE * max(sum(a.values()), sum(b.values())), LEAST)
        if count > allowed:
            only_ours = sorted((a - b).elements())[:20]
            only_theirs = sorted((b - a).elements())[:20]
            problems.append("page %d: %d words differ (at most %d): only ours %s, only theirs %s"
                            % (p, count, allowed, only_ours, only_theirs))
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        problems = alike(argv[1], argv[2])
    except (OSError, ValueError, subprocess.CalledProcessError) as e:
        print("cannot read: %s" % e, file=sys.stderr)
        return 2
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
