#!/usr/bin/python3
# Remakes the lesson fixtures of this folder with real writers (odfpy and LibreOffice):
#   /usr/bin/python3 make_lessons.py   (needs python3-odf and libreoffice-writer-nogui)
import os
import subprocess
import tempfile

from odf.opendocument import OpenDocumentText
from odf.style import Footer, Header, MasterPage, PageLayout
from odf.table import Table, TableCell, TableColumn, TableRow
from odf.text import H, LineBreak, P, S, Span, Tab

here = os.path.dirname(os.path.abspath(__file__))


def page_frame(document, header_text, footer_text):
    document.automaticstyles.addElement(PageLayout(name="layout"))
    master = MasterPage(name="Standard", pagelayoutname="layout")
    header = Header()
    header.addElement(P(text=header_text))
    master.addElement(header)
    footer = Footer()
    footer.addElement(P(text=footer_text))
    master.addElement(footer)
    document.masterstyles.addElement(master)


def table_of(text):
    table = Table(name="T")
    table.addElement(TableColumn())
    row = TableRow()
    cell = TableCell()
    cell.addElement(P(text=text))
    row.addElement(cell)
    table.addElement(row)
    return table


def tab_and_break_paragraph():
    paragraph = P(text="Tab")
    paragraph.addElement(Tab())
    paragraph.addText("here")
    paragraph.addElement(LineBreak())
    paragraph.addElement(Span(text="next line"))
    return paragraph


def opendocument_lesson(path):
    document = OpenDocumentText()
    page_frame(document, "Header words", "Footer words")
    document.text.addElement(H(outlinelevel=1, text="Title"))
    paragraph = P(text="Two")
    paragraph.addElement(S(c=2))
    paragraph.addText("spaces")
    document.text.addElement(paragraph)
    document.text.addElement(P())
    document.text.addElement(table_of("Cell text"))
    document.text.addElement(tab_and_break_paragraph())
    document.save(path)


def word_lesson(folder):
    # LibreOffice writes the Word file from an OpenDocument source without the heading.
    source = os.path.join(folder, "paragraphs.odt")
    document = OpenDocumentText()
    page_frame(document, "Header words", "Footer words")
    paragraph = P(text="Alpha ")
    paragraph.addElement(Span(text="beta"))
    document.text.addElement(paragraph)
    document.text.addElement(P())
    document.text.addElement(table_of("Cell text"))
    document.text.addElement(tab_and_break_paragraph())
    document.save(source)
    convert(source, "docx", here)


def encrypted_pdf(folder):
    source = os.path.join(folder, "encrypted.odt")
    document = OpenDocumentText()
    document.text.addElement(P(text="x"))
    document.save(source)
    options = ('pdf:writer_pdf_Export:{"EncryptFile":{"type":"boolean","value":"true"},'
               '"DocumentOpenPassword":{"type":"string","value":"secret"}}')
    convert(source, options, here)


def convert(source, target, folder):
    subprocess.run(["soffice", "--headless", "--convert-to", target, "--outdir", folder, source],
                   check=True, stdout=subprocess.DEVNULL)


if __name__ == "__main__":
    opendocument_lesson(os.path.join(here, "paragraphs.odt"))
    with tempfile.TemporaryDirectory() as folder:
        word_lesson(folder)
        encrypted_pdf(folder)
