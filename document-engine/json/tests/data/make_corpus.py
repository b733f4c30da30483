"""Writes the round-trip corpus that python-docx makes: styles, lists,
tables, sections, headers and footers and the core properties.

Usage: make_corpus.py OUTPUT_FOLDER
"""
import datetime
import sys

import docx
from docx.enum.section import WD_ORIENT, WD_SECTION
from docx.enum.style import WD_STYLE_TYPE
from docx.enum.text import WD_ALIGN_PARAGRAPH, WD_BREAK
from docx.shared import Cm, Pt, RGBColor


def styled(path):
    d = docx.Document()
    core = d.core_properties
    core.title = "Zpráva o projektu"
    core.subject = "Round trip"
    core.author = "Eva Černá"
    core.keywords = "styles, lists"
    core.comments = "Made at test time"
    core.category = "Tests"
    core.last_modified_by = "Karel Novák"
    core.revision = 7
    core.created = datetime.datetime(2024, 1, 2, 3, 4, 5)
    core.modified = datetime.datetime(2024, 6, 7, 8, 9, 10)

    note = d.styles.add_style("Side Note", WD_STYLE_TYPE.PARAGRAPH)
    note.base_style = d.styles["Normal"]
    note.font.italic = True
    note.font.size = Pt(9)
    note.font.color.rgb = RGBColor(0x33, 0x66, 0x99)
    note.paragraph_format.left_indent = Cm(1)
    note.paragraph_format.space_before = Pt(6)
    marked = d.styles.add_style("Marked", WD_STYLE_TYPE.CHARACTER)
    marked.font.bold = True
    marked.font.highlight_color = 7

    section = d.sections[0]
    section.header.paragraphs[0].text = "Hlavička dokumentu"
    section.footer.paragraphs[0].text = "Zápatí"

    d.add_heading("Přehled", level=1)
    p = d.add_paragraph("Obyčejný text s ")
    p.add_run("tučným").bold = True
    p.add_run(", ")
    p.add_run("kurzívou").italic = True
    p.add_run(" a ")
    p.add_run("stylem znaků", style="Marked")
    p.add_run(".")
    d.add_paragraph("Poznámka na okraji.", style="Side Note")
    right = d.add_paragraph("Zarovnáno vpravo")
    right.alignment = WD_ALIGN_PARAGRAPH.RIGHT
    right.paragraph_format.line_spacing = 1.5

    d.add_heading("Seznamy", level=2)
    for text in ("První bod", "Druhý bod"):
        d.add_paragraph(text, style="List Bullet")
    d.add_paragraph("Vnořený bod", style="List Bullet 2")
    for text in ("Krok jedna", "Krok dva", "Krok tři"):
        d.add_paragraph(text, style="List Number")

    d.add_heading("Tabulka", level=2)
    t = d.add_table(rows=3, cols=3)
    t.style = d.styles["Light Grid Accent 1"]
    for r, row in enumerate(t.rows):
        for c, cell in enumerate(row.cells):
            cell.text = "R%dC%d" % (r + 1, c + 1)
    t.cell(2, 0).merge(t.cell(2, 1))
    t.cell(0, 2).paragraphs[0].runs[0].bold = True

    brk = d.add_paragraph("Před zalomením")
    brk.runs[0].add_break(WD_BREAK.LINE)
    brk.add_run("po zalomení")

    wide = d.add_section(WD_SECTION.NEW_PAGE)
    wide.orientation = WD_ORIENT.LANDSCAPE
    wide.page_width, wide.page_height = wide.page_height, wide.page_width
    wide.left_margin = Cm(3)
    wide.different_first_page_header_footer = True
    wide.header.is_linked_to_previous = False
    wide.header.paragraphs[0].text = "Hlavička na šířku"
    wide.first_page_header.paragraphs[0].text = "První strana"
    d.add_heading("Na šířku", level=1)
    d.add_paragraph("Text druhého oddílu.")
    d.save(path)


def plain(path):
    d = docx.Document()
    d.core_properties.title = "Short"
    d.add_paragraph("Jediný odstavec.")
    d.save(path)


if __name__ == "__main__":
    out = sys.argv[1]
    styled(out + "/styled.docx")
    plain(out + "/plain.docx")
