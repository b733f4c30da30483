"""Writes a .docx of justified German, Polish and English paragraphs in
DejaVu Sans, each run tagged with its language, with automatic hyphenation
on in its settings. Usage: justified_docx.py OUT.docx"""
import sys

from docx import Document
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt, Mm

TEXTS = [
    ("de-DE",
     "Die Silbentrennung verbessert das Erscheinungsbild von Blocksatzabsätzen erheblich, "
     "weil lange Zusammensetzungen wie Donaudampfschifffahrtsgesellschaft, "
     "Rechtsschutzversicherungsgesellschaften oder Gemeindeverwaltungsangestellte sonst "
     "große Lücken zwischen den Wörtern hinterlassen. Die Verantwortlichen der "
     "Landesbibliothek untersuchten Zeitungsartikel, Bedienungsanleitungen und "
     "wissenschaftliche Veröffentlichungen, um die Lesbarkeit der Schriftsätze zu beurteilen."),
    ("pl-PL",
     "Przenoszenie wyrazów poprawia wygląd wyjustowanych akapitów, ponieważ długie słowa, "
     "takie jak niekonstytucyjność, przedsiębiorstwo, najprawdopodobniej czy "
     "współpracownikami, zostawiałyby inaczej duże odstępy między wyrazami. Bibliotekarze "
     "przeanalizowali artykuły prasowe, instrukcje obsługi oraz publikacje naukowe, aby "
     "ocenić czytelność składu i zaproponować odpowiednie rozwiązania typograficzne."),
    ("en-US",
     "Hyphenation considerably improves the appearance of justified paragraphs, because "
     "long words such as internationalization, incomprehensibilities, characteristically "
     "or telecommunications would otherwise leave large gaps between the words. The "
     "librarians examined newspaper articles, instruction manuals and scientific "
     "publications to evaluate the readability of the typesetting and recommend solutions."),
]


def main(out):
    doc = Document()
    section = doc.sections[0]
    section.page_width, section.page_height = Mm(210), Mm(297)
    section.left_margin = section.right_margin = Mm(25)
    section.top_margin = section.bottom_margin = Mm(25)
    for _ in range(3):
        for lang, text in TEXTS:
            p = doc.add_paragraph()
            p.alignment = WD_ALIGN_PARAGRAPH.JUSTIFY
            run = p.add_run(text)
            run.font.name = "DejaVu Sans"
            run.font.size = Pt(11)
            rpr = run._element.get_or_add_rPr()
            fonts = rpr.find(qn("w:rFonts"))
            for attr in ("w:ascii", "w:hAnsi", "w:cs", "w:eastAsia"):
                fonts.set(qn(attr), "DejaVu Sans")
            lang_el = OxmlElement("w:lang")
            lang_el.set(qn("w:val"), lang)
            rpr.append(lang_el)
    settings = doc.settings.element
    auto = OxmlElement("w:autoHyphenation")
    settings.insert(0, auto)
    doc.save(out)


if __name__ == "__main__":
    main(sys.argv[1])
