#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_documents into fuzz/corpus/documents/.

Each seed is one byte that picks how the fuzz target reads the rest (see
fuzz_documents.cpp), then the rest: small documents made here with Python's
zipfile module (a Word and a LibreOffice document of two paragraphs, an RTF
list) and the XML parts alone. Run it from the repository's folder; the
files it writes are committed.
"""
import io
import os
import zipfile

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "documents")

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
DOCUMENT_XML = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    f'<w:document xmlns:w="{W}" '
    'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006">'
    "<w:body>"
    '<w:p><w:pPr><w:numPr><w:ilvl w:val="0"/></w:numPr></w:pPr>'
    "<w:r><w:t>1. Первый</w:t></w:r><w:r><w:tab/><w:t xml:space=\"preserve\"> вопрос </w:t></w:r></w:p>"
    "<w:p/>"
    "<w:tbl><w:tr><w:tc><w:p><w:r><w:t>Ячейка</w:t><w:br/><w:noBreakHyphen/></w:r></w:p></w:tc></w:tr></w:tbl>"
    "<w:p><w:r><mc:AlternateContent><mc:Choice><w:t>A</w:t></mc:Choice>"
    "<mc:Fallback><w:t>B</w:t></mc:Fallback></mc:AlternateContent></w:r>"
    "<w:del><w:r><w:t>удалено</w:t></w:r></w:del></w:p>"
    "</w:body></w:document>"
)
RELS_XML = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
    'relationships/officeDocument" Target="word/document.xml"/></Relationships>'
)
CONTENT_TYPES_XML = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Override PartName="/word/document.xml" ContentType="application/'
    'vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>'
)
CONTENT_XML = (
    '<?xml version="1.0" encoding="UTF-8"?>\n'
    '<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.3">'
    "<office:automatic-styles/>"
    "<office:body><office:text>"
    "<text:sequence-decls/>"
    '<text:p>Первый   <text:span>вопрос</text:span><text:s text:c="3"/>конец<text:tab/>x</text:p>'
    "<text:p/>"
    "<text:list><text:list-item><text:p>Второй<text:line-break/>"
    "<text:note><text:note-body><text:p>сноска</text:p></text:note-body></text:note></text:p>"
    "</text:list-item></text:list>"
    "<text:h>Заголовок</text:h>"
    "</office:text></office:body></office:document-content>"
)
MANIFEST_XML = (
    '<?xml version="1.0" encoding="UTF-8"?>\n'
    '<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0">'
    '<manifest:file-entry manifest:full-path="/" '
    'manifest:media-type="application/vnd.oasis.opendocument.text"/>'
    '<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>'
    "</manifest:manifest>"
)
RTF = (
    b"{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fcharset204 Arial;}}"
    b"{\\listtext 1.\\tab}\\ls1 \\'c2\\'ee\\'ef\\'f0\\'ee\\'f1 \\b A\\b0\\par "
    b"\\pard\\par "
    b"\\trowd\\cellx1000\\cellx2000 \\intbl C1\\cell \\intbl C2\\cell\\row "
    b"\\pard \\'e0) D\\line E\\par}"
)


def archive(members):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for name, text, method in members:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = method
            z.writestr(info, text)
    return out.getvalue()


def main():
    deflated = zipfile.ZIP_DEFLATED
    docx = archive([
        ("[Content_Types].xml", CONTENT_TYPES_XML, deflated),
        ("_rels/.rels", RELS_XML, deflated),
        ("word/document.xml", DOCUMENT_XML, deflated),
    ])
    odt = archive([
        ("mimetype", "application/vnd.oasis.opendocument.text", zipfile.ZIP_STORED),
        ("META-INF/manifest.xml", MANIFEST_XML, deflated),
        ("content.xml", CONTENT_XML, deflated),
    ])
    seeds = {
        "docx": b"\x00" + docx,
        "odt": b"\x01" + odt,
        "rtf": b"\x02" + RTF,
        "document-xml": b"\x03" + DOCUMENT_XML.encode(),
        "content-xml": b"\x04" + CONTENT_XML.encode(),
        "rels-and-document-xml": b"\x05" + RELS_XML.encode() + b"\x00" + DOCUMENT_XML.encode(),
    }
    os.makedirs(OUT, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
