#!/usr/bin/env python3
"""Writes .xlsx workbooks built to exhaust a reader's memory, for bench_HostileWorkbookBench.

    make-hostile-workbooks.py FOLDER

Each is a small file (the repeated bytes compress a thousand times over) that unpacks into
gigabytes: one text, one cell value, one tag, or a great many small cells or shared strings.
"""
import sys
import zipfile
from pathlib import Path

MB = 1 << 20
CHUNK = 'A' * MB

CONTENT_TYPES = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/></Types>')
ROOT_RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
             '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>'
             '</Relationships>')
WORKBOOK = ('<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
            'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>'
            '<sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>')
WORKBOOK_RELS = ('<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                 '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>'
                 '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>'
                 '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>'
                 '</Relationships>')
SHEET_START = '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
SHEET_END = '</sheetData></worksheet>'
SMALL_SHEET = SHEET_START + '<row r="1"><c r="A1" t="s"><v>0</v></c></row>' + SHEET_END


def write(path, parts):
    """parts: name -> text, or a function writing the part into a binary file."""
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:
        for name, part in parts.items():
            if isinstance(part, str):
                z.writestr(name, part)
            else:
                with z.open(name, 'w', force_zip64=True) as out:
                    part(out)


def package(sheet=SMALL_SHEET, shared='<sst><si><t>x</t></si></sst>', styles='<styleSheet/>'):
    return {'[Content_Types].xml': CONTENT_TYPES, '_rels/.rels': ROOT_RELS, 'xl/workbook.xml': WORKBOOK,
            'xl/_rels/workbook.xml.rels': WORKBOOK_RELS, 'xl/worksheets/sheet1.xml': sheet,
            'xl/sharedStrings.xml': shared, 'xl/styles.xml': styles}


def stretch(before, megabytes, after, unit=CHUNK):
    def part(out):
        out.write(before.encode())
        block = unit.encode()
        for _ in range(megabytes):
            out.write(block)
        out.write(after.encode())
    return part


def many(before, item, count, after):
    def part(out):
        out.write(before.encode())
        block = (item * 4096).encode()
        for _ in range(count // 4096):
            out.write(block)
        out.write(after.encode())
    return part


def main(folder):
    folder.mkdir(parents=True, exist_ok=True)
    cases = {
        'shared-string-2GB.xlsx': package(shared=stretch('<sst><si><t>', 2048, '</t></si></sst>')),
        'inline-cell-1.5GB.xlsx': package(sheet=stretch(SHEET_START + '<row r="1"><c r="A1" t="inlineStr"><is><t>', 1536,
                                                        '</t></is></c></row>' + SHEET_END)),
        'value-1.5GB.xlsx': package(sheet=stretch(SHEET_START + '<row r="1"><c r="A1"><v>', 1536, '</v></c></row>' + SHEET_END,
                                                  unit='1' * MB)),
        'tag-1GB.xlsx': package(sheet=stretch(SHEET_START + '<row r="1"><c r="A1" x="', 1024, '"><v>1</v></c></row>' + SHEET_END)),
        'cells-16M.xlsx': package(sheet=many(SHEET_START, '<row><c><v>1</v></c><c><v>2</v></c><c><v>3</v></c><c><v>4</v></c>'
                                                          '<c><v>5</v></c><c><v>6</v></c><c><v>7</v></c><c><v>8</v></c>'
                                                          '<c><v>9</v></c><c><v>10</v></c><c><v>11</v></c><c><v>12</v></c>'
                                                          '<c><v>13</v></c><c><v>14</v></c><c><v>15</v></c><c><v>16</v></c></row>',
                                             1 << 20, SHEET_END)),
        'shared-strings-20M.xlsx': package(shared=many('<sst>', '<si><t>abcdefgh</t></si>', 20 << 20, '</sst>')),
        'styles-400MB.xlsx': package(styles=many('<styleSheet><cellXfs>', '<xf numFmtId="14"/>', 20 << 20,
                                                 '</cellXfs></styleSheet>')),
    }
    for name, parts in cases.items():
        target = folder / name
        if not target.exists():
            write(target.with_suffix('.part'), parts)
            target.with_suffix('.part').rename(target)
        print(target)


if __name__ == '__main__':
    main(Path(sys.argv[1]))
