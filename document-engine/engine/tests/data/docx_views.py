"""What other programs see of a Word file, as JSON on standard output.

    docx_views.py python-docx FILE   python-docx's reading: paragraphs with their
                                     style names and run formatting, tables,
                                     sections with headers and footers, properties
    docx_views.py odt FILE.odt       LibreOffice's reading, from the .odt it made of
                                     the file: paragraphs with their styles and list
                                     levels, tables, page layouts, headers, footers,
                                     notes and annotations
    docx_views.py odt-text FILE      the paragraph texts with their list levels, and
                                     the tables, of the odt view: LibreOffice names
                                     the styles of a Word 2003 XML file by their ids
    docx_views.py pandoc FILE        pandoc's reading, tracked changes included
    docx_views.py doc-road FILE [TYPED]
                                     python-docx's reading of what a file opened
                                     from an older format keeps: paragraph texts,
                                     styles, list labels and run formatting, table
                                     cells with their merges, sections, headers,
                                     footers, notes and the picture count; TYPED,
                                     typed at the start of the first paragraph, is
                                     taken out
    docx_views.py parts FILE         the parts with a digest of each, the time of
                                     saving and the revision count left out
    docx_views.py check FILE         the package is a sound zip whose XML parts
                                     parse; prints the bad ones
"""
import json
import subprocess
import sys
import zipfile


def python_docx(path):
    import docx

    d = docx.Document(path)

    def color(r):
        c = r.font.color
        return str(c.rgb) if c is not None and c.type is not None and c.rgb is not None else None

    def run(r):
        f = r.font
        return {"text": r.text, "bold": r.bold, "italic": r.italic, "underline": str(r.underline),
                "size": f.size.pt if f.size else None, "color": color(r), "font": f.name,
                "strike": f.strike, "caps": f.all_caps, "super": f.superscript, "sub": f.subscript}

    W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"

    def jc(p):
        ppr = p._p.pPr
        el = ppr.find(W + "jc") if ppr is not None else None
        v = el.get(W + "val") if el is not None else None
        # The strict names and the transitional ones mean the same.
        return {"start": "left", "end": "right"}.get(v, v)

    def runs(p):
        # Run boundaries are the writer's choice: runs of equal formatting
        # are one, and empty runs are none.
        out = []
        for r in map(run, p.runs):
            if not r["text"]:
                continue
            if out and {k: v for k, v in out[-1].items() if k != "text"} == {k: v for k, v in r.items() if k != "text"}:
                out[-1]["text"] += r["text"]
            else:
                out.append(r)
        return out

    def left(p):
        ppr = p._p.pPr
        el = ppr.find(W + "ind") if ppr is not None else None
        v = None if el is None else el.get(W + "left", el.get(W + "start"))
        return None if v is None else round(int(v) / 20, 2)

    def para(p):
        pf = p.paragraph_format
        return {"style": p.style.name.lower() if p.style is not None else None, "text": p.text,
                "align": jc(p), "left": left(p),
                "first": pf.first_line_indent.pt if pf.first_line_indent is not None else None,
                "before": pf.space_before.pt if pf.space_before is not None else None,
                "after": pf.space_after.pt if pf.space_after is not None else None,
                "runs": runs(p)}

    def story(hf):
        return None if hf.is_linked_to_previous else [p.text for p in hf.paragraphs]

    def table(t):
        rows = []
        for row in t.rows:
            cells = []
            seen = []
            for c in row.cells:
                if any(c._tc is s for s in seen):
                    continue
                seen.append(c._tc)
                cells.append({"text": c.text, "span": int(c._tc.grid_span)})
            rows.append(cells)
        return rows

    def length(v, default):
        # A page without a size or margins has the default ones.
        return round(v.pt, 1) if v is not None else default

    def body(d):
        paras = [para(p) for p in d.paragraphs]
        # A story may not end on a table, so a writer may add a paragraph after it.
        while paras and not paras[-1]["text"] and not paras[-1]["runs"] and d.element.body[-2].tag == W + "p" \
                and len(d.element.body) > 2 and d.element.body[-3].tag == W + "tbl":
            paras.pop()
            break
        return paras

    return {
        # Built-in styles are named in lower case or as shown; both mean the same.
        "styles": sorted(s.name.lower() for s in d.styles if s.name),
        "paragraphs": body(d),
        "tables": [table(t) for t in d.tables],
        "sections": [{"start": str(s.start_type), "w": length(s.page_width, 612.0),
                      "h": length(s.page_height, 792.0), "orientation": str(s.orientation),
                      "top": length(s.top_margin, 72.0), "bottom": length(s.bottom_margin, 72.0),
                      "left": length(s.left_margin, 72.0), "right": length(s.right_margin, 72.0), "header": story(s.header), "footer": story(s.footer),
                      "first": story(s.first_page_header) if s.different_first_page_header_footer else None}
                     for s in d.sections],
        "core": core_properties(path),
    }


def roman(n, upper):
    out = ""
    for value, letters in ((1000, "m"), (900, "cm"), (500, "d"), (400, "cd"), (100, "c"), (90, "xc"),
                           (50, "l"), (40, "xl"), (10, "x"), (9, "ix"), (5, "v"), (4, "iv"), (1, "i")):
        while n >= value:
            out += letters
            n -= value
    return out.upper() if upper else out


def letters(n, upper):
    # a..z, then aa..zz: the letter repeated.
    out = chr(ord("a") + (n - 1) % 26) * ((n - 1) // 26 + 1)
    return out.upper() if upper else out


def number_text(fmt, n):
    return {"decimal": str(n), "lowerRoman": roman(n, False), "upperRoman": roman(n, True),
            "lowerLetter": letters(n, False), "upperLetter": letters(n, True),
            "decimalZero": "%02d" % n, "none": ""}.get(fmt, str(n))


SYMBOL_BULLETS = {"\uf0b7": "\u2022", "\uf06f": "\u25cb", "\uf0a7": "\u25aa"}


class Labels:
    """The list labels of paragraphs in document order, from numbering.xml."""

    def __init__(self, d):
        W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
        self.W = W
        self.levels, self.starts, self.counters = {}, {}, {}
        try:
            root = d.part.numbering_part.element
        except (KeyError, NotImplementedError):
            root = None
        if root is None:
            return
        abstract = {}
        for a in root.findall(W + "abstractNum"):
            lv = {}
            for l in a.findall(W + "lvl"):
                def val(tag, default):
                    e = l.find(W + tag)
                    return e.get(W + "val") if e is not None and e.get(W + "val") is not None else default
                fonts = l.find(W + "rPr/" + W + "rFonts")
                symbol = fonts is not None and fonts.get(W + "ascii") in ("Symbol", "Wingdings")
                lv[int(l.get(W + "ilvl"))] = {"start": int(val("start", "0")), "fmt": val("numFmt", "decimal"),
                                              "text": val("lvlText", ""), "symbol": symbol}
            abstract[a.get(W + "abstractNumId")] = lv
        for n in root.findall(W + "num"):
            a = n.find(W + "abstractNumId")
            lv = {k: dict(v) for k, v in abstract.get(a.get(W + "val") if a is not None else None, {}).items()}
            for o in n.findall(W + "lvlOverride"):
                s = o.find(W + "startOverride")
                k = int(o.get(W + "ilvl"))
                if s is not None and k in lv:
                    lv[k]["start"] = int(s.get(W + "val"))
            self.levels[n.get(W + "numId")] = lv

    def num_pr(self, p):
        W = self.W
        ppr = p._p.pPr
        el = ppr.find(W + "numPr") if ppr is not None else None
        style = p.style
        while el is None and style is not None:
            sppr = style.element.find(W + "pPr")
            el = sppr.find(W + "numPr") if sppr is not None else None
            style = style.base_style
        if el is None:
            return None
        num, ilvl = el.find(W + "numId"), el.find(W + "ilvl")
        return (num.get(W + "val") if num is not None else None,
                int(ilvl.get(W + "val")) if ilvl is not None else 0)

    def label(self, p):
        pr = self.num_pr(p)
        if pr is None or pr[0] in (None, "0") or pr[0] not in self.levels:
            return ""
        num, ilvl = pr
        lv = self.levels[num]
        if ilvl not in lv:
            return ""
        counts = self.counters.setdefault(num, {})
        counts[ilvl] = counts.get(ilvl, lv[ilvl]["start"] - 1) + 1
        for deeper in [k for k in counts if k > ilvl]:
            del counts[deeper]
        text = lv[ilvl]["text"]
        if lv[ilvl]["fmt"] == "bullet":
            # A bullet of a symbol font's private area is the character it shows.
            return "".join(SYMBOL_BULLETS.get(c, c) for c in text) if lv[ilvl]["symbol"] else text
        for k in range(9):
            if "%%%d" % (k + 1) in text:
                n = counts.get(k, lv.get(k, {"start": 1})["start"])
                text = text.replace("%%%d" % (k + 1), number_text(lv.get(k, {"fmt": "decimal"})["fmt"], n))
        return text


def doc_road(path, typed=""):
    import docx

    d = docx.Document(path)
    W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
    labels = Labels(d)

    def runs(p):
        # Runs of equal formatting are one; empty runs are none.
        out = []
        for r in p.runs:
            if not r.text:
                continue
            look = {"bold": r.bold, "italic": r.italic, "size": r.font.size.pt if r.font.size else None}
            if out and {k: v for k, v in out[-1].items() if k != "text"} == look:
                out[-1]["text"] += r.text
            else:
                out.append(dict(look, text=r.text))
        return out

    def para(p):
        text, rs = p.text, runs(p)
        ppr = p._p.pPr
        # A section that starts on a new page ends its last paragraph; a
        # page break written there as well shows nothing more.
        if ppr is not None and ppr.find(W + "sectPr") is not None and text.endswith("\n") and rs:
            text = text[:-1]
            rs[-1]["text"] = rs[-1]["text"][:-1]
            if not rs[-1]["text"]:
                rs.pop()
        return {"style": p.style.name if p.style is not None else None, "label": labels.label(p),
                "text": text, "runs": rs}

    paras = [para(p) for p in d.paragraphs]
    missing = {}
    if typed and not (paras and paras[0]["text"].startswith(typed) and paras[0]["runs"]):
        missing = {"typed text missing": typed}
    elif typed:
        paras[0]["text"] = paras[0]["text"][len(typed):]
        first = paras[0]["runs"][0]
        first["text"] = first["text"][len(typed):]
        if not first["text"]:
            paras[0]["runs"].pop(0)

    def cell(c):
        tcpr = c._tc.tcPr
        vm = tcpr.find(W + "vMerge") if tcpr is not None else None
        return {"text": c.text, "span": int(c._tc.grid_span),
                "merge": None if vm is None else (vm.get(W + "val") or "continue")}

    def rows(t):
        return [[cell(docx.table._Cell(tc, t)) for tc in r._tr.tc_lst] for r in t.rows]

    def story(hf):
        return None if hf.is_linked_to_previous else [p.text for p in hf.paragraphs]

    def stories(s):
        out = {"header": story(s.header), "footer": story(s.footer)}
        if s.different_first_page_header_footer:
            out.update({"first header": story(s.first_page_header), "first footer": story(s.first_page_footer)})
        if d.settings.odd_and_even_pages_header_footer:
            out.update({"even header": story(s.even_page_header), "even footer": story(s.even_page_footer)})
        return out

    notes, pictures = {"footnote": [], "endnote": []}, 0
    PIC = "{http://schemas.openxmlformats.org/drawingml/2006/picture}pic"
    for part in d.part.package.iter_parts():
        name = str(part.partname)
        if not name.endswith(".xml") or not name.startswith("/word/"):
            continue
        from lxml import etree
        root = etree.fromstring(part.blob)
        pictures += len(root.findall(".//" + PIC)) if name.split("/")[-1].split(".")[0].rstrip("0123456789") in (
            "document", "header", "footer", "footnotes", "endnotes") else 0
        for kind in notes:
            if name == "/word/%ss.xml" % kind:
                for n in root.findall(W + kind):
                    if n.get(W + "type") in (None, "normal"):
                        notes[kind].append("\n".join("".join(t.text or "" for t in q.iter(W + "t"))
                                                     for q in n.iter(W + "p")))
    return {**missing, "paragraphs": paras, "tables": [rows(t) for t in d.tables],
            "sections": [dict(stories(s), orientation=str(s.orientation)) for s in d.sections],
            "notes": notes, "pictures": pictures}


def core_properties(path):
    # Read from the part itself: some writers give its relationship a type
    # python-docx does not know, and it then shows defaults of its own.
    import xml.etree.ElementTree as ET

    with zipfile.ZipFile(path) as z:
        if "docProps/core.xml" not in z.namelist():
            return {}
        root = ET.fromstring(z.read("docProps/core.xml"))
    out = {}
    for el in root:
        local = el.tag.split("}")[1]
        if local in ("title", "subject", "creator", "keywords", "category", "description") and (el.text or ""):
            out[local] = el.text
    return out


NS = {
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "dc": "http://purl.org/dc/elements/1.1/",
}


def q(tag):
    prefix, local = tag.split(":")
    return "{%s}%s" % (NS[prefix], local)


def odt(path):
    import xml.etree.ElementTree as ET

    z = zipfile.ZipFile(path)
    content = ET.fromstring(z.read("content.xml"))
    styles = ET.fromstring(z.read("styles.xml"))
    # Automatic styles stand for a named one with direct formatting: name the named one.
    parent = {}
    for s in content.iter(q("style:style")):
        parent[s.get(q("style:name"))] = s.get(q("style:parent-style-name"))
    display = {}
    for s in styles.iter(q("style:style")):
        display[s.get(q("style:name"))] = s.get(q("style:display-name")) or s.get(q("style:name"))

    def style_of(el):
        name = el.get(q("text:style-name"))
        name = parent.get(name) or name
        return display.get(name, name)

    def text(el):
        out = []

        def walk(e):
            if e.tag in (q("text:note"), q("office:annotation")):
                if e.tail:
                    out.append(e.tail)
                return
            if e.tag == q("text:s"):
                out.append(" " * int(e.get(q("text:c"), "1")))
            elif e.tag == q("text:tab"):
                out.append("\t")
            elif e.tag == q("text:line-break"):
                out.append("\n")
            elif e.text:
                out.append(e.text)
            for c in e:
                walk(c)
            if e is not el and e.tail:
                out.append(e.tail)

        walk(el)
        return "".join(out)

    body = content.find(q("office:body")).find(q("office:text"))
    blocks = []

    def walk_blocks(el, level):
        for c in el:
            if c.tag in (q("text:p"), q("text:h")):
                blocks.append({"kind": "h" if c.tag == q("text:h") else "p", "style": style_of(c),
                               "level": level, "text": text(c)})
            elif c.tag == q("text:list"):
                for item in c:
                    walk_blocks(item, level + 1)
            elif c.tag == q("table:table"):
                rows = []
                for r in c.iter(q("table:table-row")):
                    rows.append([(text(cell), cell.get(q("table:number-columns-spanned"), "1"))
                                 for cell in r if cell.tag == q("table:table-cell")])
                blocks.append({"kind": "table", "rows": rows})
            elif c.tag in (q("text:section"), q("text:table-of-content"), q("text:index-body")):
                walk_blocks(c, level)

    walk_blocks(body, 0)
    # A story may not end on a table, so a writer may add a paragraph after it.
    if len(blocks) >= 2 and blocks[-2]["kind"] == "table" and blocks[-1].get("text") == "":
        blocks.pop()
    notes = [text(n.find(q("text:note-body"))) for n in content.iter(q("text:note"))]
    notes = ["".join(t.split()) for t in notes]
    annotations = [" ".join(text(p) for p in a.iter(q("text:p"))) for a in content.iter(q("office:annotation"))]
    layouts = {}
    for pl in styles.iter(q("style:page-layout")):
        props = pl.find(q("style:page-layout-properties"))
        layouts[pl.get(q("style:name"))] = {k: props.get(q("fo:" + k)) for k in
                                            ("page-width", "page-height", "margin-left", "margin-right")}
    pages = []
    for mp in styles.iter(q("style:master-page")):
        def story(tag):
            e = mp.find(q(tag))
            return None if e is None else [text(p) for p in e.iter(q("text:p"))]
        pages.append({"layout": layouts.get(mp.get(q("style:page-layout-name"))), "header": story("style:header"),
                      "footer": story("style:footer"), "first": story("style:header-first")})
    used = {p["layout"]["page-width"] + "x" + p["layout"]["page-height"] for p in pages
            if p["layout"] and (p["header"] or p["footer"])}
    return {"blocks": blocks, "notes": notes, "annotations": annotations,
            "headers": sorted({json.dumps([p["header"], p["footer"], p["first"]]) for p in pages
                               if p["header"] or p["footer"] or p["first"]}),
            "page sizes with stories": sorted(used)}


def flat_tables(x):
    # Which rows count as a header follows the table's look flags, which a
    # writer may state where the original left them to their default: the
    # rows are compared in order, whatever part of the table holds them.
    if isinstance(x, list):
        return [flat_tables(y) for y in x]
    if not isinstance(x, dict):
        return x
    if x.get("t") == "Table":
        _attr, _caption, colspecs, head, bodies, foot = x["c"]
        rows = list(head[1])
        for body in bodies:
            rows += body[2] + body[3]
        rows += foot[1]
        return {"t": "Table", "c": [len(colspecs), flat_tables(rows)]}
    return {k: flat_tables(v) for k, v in x.items()}


def odt_text(path):
    # Headings stand in LibreOffice's outline numbering, which no file gave as a list.
    def heading(b):
        return b["kind"] == "h" or "heading" in (b.get("style") or "").lower()
    return [{k: (0 if k == "level" and heading(b) else v) for k, v in b.items() if k not in ("style", "kind")}
            for b in odt(path)["blocks"]]


def pandoc(path):
    out = subprocess.run(["pandoc", "-f", "docx", "-t", "json", "--track-changes=all", path],
                         capture_output=True, check=True).stdout
    return flat_tables(json.loads(out)["blocks"])


def check(path):
    bad = []
    with zipfile.ZipFile(path) as z:
        broken = z.testzip()
        if broken:
            bad.append("zip: " + broken)
        for name in z.namelist():
            if name.endswith(".xml") or name.endswith(".rels"):
                r = subprocess.run(["xmllint", "--noout", "-"], input=z.read(name), capture_output=True)
                if r.returncode != 0:
                    bad.append(name + ": " + r.stderr.decode(errors="replace")[:200])
    if subprocess.run(["unzip", "-tq", path], capture_output=True).returncode != 0:
        bad.append("unzip -t")
    return bad


def parts(path):
    import hashlib
    import re

    out = {}
    with zipfile.ZipFile(path) as z:
        for name in z.namelist():
            data = z.read(name)
            if name == "docProps/core.xml":
                data = re.sub(rb"<dcterms:modified[^>]*>[^<]*</dcterms:modified>", b"", data)
                data = re.sub(rb"<cp:revision>[^<]*</cp:revision>", b"", data)
            out[name] = hashlib.sha256(data).hexdigest()
    return out


if __name__ == "__main__":
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "doc-road":
        print(json.dumps(doc_road(path, *sys.argv[3:4]), indent=1, ensure_ascii=False, sort_keys=True))
        sys.exit(0)
    view = {"python-docx": python_docx, "odt": odt, "odt-text": odt_text, "pandoc": pandoc, "parts": parts, "check": check}[mode](path)
    print(json.dumps(view, indent=1, ensure_ascii=False, sort_keys=True))
