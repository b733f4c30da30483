"""Prints the tagged structure of a PDF file, one fact a line, for the tests."""
import sys

import pikepdf

pdf = pikepdf.open(sys.argv[1])
root = pdf.Root
if "/Lang" in root:
    print("lang", str(root.Lang))
if "/MarkInfo" in root:
    print("marked", bool(root.MarkInfo.get("/Marked", False)))


def walk(elem, parent):
    kind = str(elem.get("/S", ""))
    line = ["elem", kind.lstrip("/"), "in", str(parent).lstrip("/")]
    if "/Alt" in elem:
        line += ["alt=" + str(elem.Alt)]
    if "/T" in elem:
        line += ["title=" + str(elem.T)]
    print(" ".join(line))
    kids = elem.get("/K", [])
    if not isinstance(kids, pikepdf.Array):
        kids = [kids]
    for k in kids:
        if isinstance(k, pikepdf.Dictionary) and k.get("/Type") == "/MCR":
            print("mcr", kind.lstrip("/"), int(k.MCID))
        elif isinstance(k, pikepdf.Dictionary):
            walk(k, kind)


if "/StructTreeRoot" in root:
    tree = root.StructTreeRoot
    for k in tree.K:
        walk(k, "Root")
    nums = tree.ParentTree.Nums
    keys = {int(nums[i]) for i in range(0, len(nums), 2)}
    for n, page in enumerate(pdf.pages):
        sp = page.obj.get("/StructParents")
        print("page", n, "parenttree", "ok" if sp is not None and int(sp) in keys else "missing")

for n, page in enumerate(pdf.pages):
    data = b"".join(
        c.read_bytes() for c in (page.obj.Contents if isinstance(page.obj.Contents, pikepdf.Array) else [page.obj.Contents]))
    print("page", n, "artifacts", data.count(b"/Artifact BMC"), "watermarks", data.count(b"/Subtype /Watermark"))
