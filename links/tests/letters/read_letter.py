# Prints what a reader of the filled letter sees: for a .docx (python-docx) each paragraph's
# text, and for each bookmark the text of the runs after its end; for an .odt (zipfile and
# ElementTree) each paragraph's text with line breaks as "\n".
import sys
import zipfile
import xml.etree.ElementTree as ET

path = sys.argv[1]
if path.endswith(".docx"):
    import docx
    from docx.oxml.ns import qn

    document = docx.Document(path)
    for paragraph in document.paragraphs:
        print("P:" + repr(paragraph.text))
        after = None
        for child in paragraph._p:
            if child.tag == qn("w:bookmarkStart"):
                name = child.get(qn("w:name"))
            if child.tag == qn("w:bookmarkEnd"):
                after = name
            elif after and child.tag == qn("w:r"):
                text = "".join("\n" if e.tag == qn("w:br") else (e.text or "") for e in child)
                print("B:" + after + "=" + repr(text))
                after = None
else:
    ns = {"text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0"}
    with zipfile.ZipFile(path) as odt:
        print("M:" + odt.infolist()[0].filename)
        root = ET.fromstring(odt.read("content.xml"))
    for paragraph in root.iter("{%s}p" % ns["text"]):
        parts = []
        for node in paragraph.iter():
            if node.tag.endswith("}line-break"):
                parts.append("\n")
            if node is not paragraph and node.text:
                parts.append(node.text)
            if node is not paragraph and node.tail:
                parts.append(node.tail)
        print("P:" + repr((paragraph.text or "") + "".join(parts)))
