# Letter templates for the tests, made with python-docx (the .docx) and zipfile (the .odt):
# bookmarks bm1 and bm3 in the .docx, bm1 and bm2 in the .odt.
import sys
import zipfile

import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn


def bookmark(paragraph, name, number):
    start = OxmlElement("w:bookmarkStart")
    start.set(qn("w:id"), str(number))
    start.set(qn("w:name"), name)
    end = OxmlElement("w:bookmarkEnd")
    end.set(qn("w:id"), str(number))
    paragraph._p.append(start)
    paragraph._p.append(end)


document = docx.Document()
first = document.add_paragraph("Dear ")
bookmark(first, "bm1", 1)
document.add_paragraph("Your appointment:")
third = document.add_paragraph("Address: ")
bookmark(third, "bm3", 3)
third.add_run(" (end)")
document.save(sys.argv[1])

content = (
    '<?xml version="1.0" encoding="UTF-8"?>'
    '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2">'
    "<office:body><office:text>"
    '<text:p>Dear <text:bookmark text:name="bm1"/></text:p>'
    '<text:p>Address: <text:bookmark-start text:name="bm2"/>old<text:bookmark-end text:name="bm2"/>!</text:p>'
    "</office:text></office:body></office:document-content>"
)
with zipfile.ZipFile(sys.argv[2], "w") as odt:
    odt.writestr(zipfile.ZipInfo("mimetype"), "application/vnd.oasis.opendocument.text", zipfile.ZIP_STORED)
    odt.writestr("content.xml", content, zipfile.ZIP_DEFLATED)
