#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_docx into fuzz/corpus/docx/.

Each seed is one byte that picks how the fuzz target reads the rest (see
fuzz_docx.cpp), then the rest: the Word templates among the test fixtures
as whole files, and small main parts and styles written here (formats,
styles with bases, hidden and deleted text, a table with borders, widths
and an exact row height, a table in a cell, page settings). Run it from the
repository's folder; the files it writes are committed.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "corpus", "docx")
FIXTURES = os.path.join(HERE, "..", "tests", "data", "fixtures", "templates")

W = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'


def document(body):
    return (f'<?xml version="1.0" encoding="UTF-8"?><w:document {W}><w:body>{body}'
            "</w:body></w:document>")


FORMATS = document(
    '<w:p><w:pPr><w:pStyle w:val="H"/><w:jc w:val="center"/><w:ind w:left="720" '
    'w:hanging="360"/><w:spacing w:before="120" w:after="60" w:line="360" '
    'w:lineRule="auto"/><w:keepNext/><w:keepLines/><w:pageBreakBefore/></w:pPr>'
    '<w:r><w:rPr><w:rStyle w:val="E"/><w:b/><w:i/><w:u w:val="single"/>'
    '<w:color w:val="C00000"/><w:sz w:val="28"/><w:rFonts w:hAnsi="Arial"/></w:rPr>'
    '<w:t xml:space="preserve">#NBILETA#Билет № </w:t><w:tab/><w:br/></w:r>'
    '<w:r><w:rPr><w:vanish/></w:rPr><w:t>скрыто</w:t></w:r>'
    '<w:del><w:r><w:delText>удалено</w:delText></w:r></w:del>'
    '<w:r><w:t>%NBI</w:t></w:r><w:r><w:t>LETA%</w:t></w:r></w:p>'
    '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/><w:pgMar w:top="1134" w:right="850" '
    'w:bottom="1134" w:left="1701"/></w:sectPr>')
STYLES = (
    f'<w:styles {W}><w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="24"/></w:rPr>'
    '</w:rPrDefault></w:docDefaults><w:style w:type="paragraph" w:styleId="H">'
    '<w:basedOn w:val="B"/><w:rPr><w:b/></w:rPr></w:style><w:style w:type="paragraph" '
    'w:styleId="B"><w:basedOn w:val="H"/></w:style><w:style w:type="character" '
    'w:styleId="E"><w:rPr><w:i/></w:rPr></w:style><w:style w:type="table" '
    'w:styleId="T"><w:tblPr><w:tblBorders><w:top w:val="single" w:sz="4"/>'
    '</w:tblBorders></w:tblPr></w:style></w:styles>')
TABLE = document(
    '<w:p><w:r><w:t>до</w:t></w:r></w:p><w:tbl><w:tblPr><w:tblStyle w:val="T"/>'
    '<w:tblBorders><w:insideV w:val="single" w:sz="4"/></w:tblBorders></w:tblPr>'
    '<w:tblGrid><w:gridCol w:w="5000"/><w:gridCol w:w="4000"/></w:tblGrid>'
    '<w:tr><w:trPr><w:trHeight w:val="500" w:hRule="exact"/></w:trPr>'
    '<w:tc><w:tcPr><w:tcBorders><w:bottom w:val="double" w:sz="8"/></w:tcBorders>'
    '</w:tcPr><w:p><w:r><w:t>#NBILETA#Кафедра</w:t></w:r></w:p></w:tc>'
    '<w:tc><w:p><w:r><w:t>УТВЕРЖДАЮ</w:t></w:r></w:p><w:tbl><w:tr><w:tc><w:p><w:r>'
    '<w:t>внутри</w:t></w:r></w:p></w:tc></w:tr></w:tbl><w:p/></w:tc></w:tr></w:tbl>'
    '<w:p><w:r><w:t>после</w:t></w:r></w:p>')


def write(name, data):
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(data)


def main():
    os.makedirs(OUT, exist_ok=True)
    for name in ("header-table.docx", "header-table-split.docx"):
        with open(os.path.join(FIXTURES, name), "rb") as f:
            write(name, b"\x00" + f.read())
    write("formats.xml", b"\x01" + FORMATS.encode("utf-8"))
    write("table.xml", b"\x01" + TABLE.encode("utf-8"))
    write("formats-and-styles.xml",
          b"\x02" + FORMATS.encode("utf-8") + b"\x00" + STYLES.encode("utf-8"))
    write("table-and-styles.xml",
          b"\x02" + TABLE.encode("utf-8") + b"\x00" + STYLES.encode("utf-8"))


if __name__ == "__main__":
    main()
