#!/usr/bin/python3
"""Writes the workbook fixtures of the tests into tests/data/workbook/.

Each fixture is described once (a sheet name and its rows) and written both as Excel 97-2003
(.xls, through xlwt) and as Excel 2007 (.xlsx, through openpyxl), so the tests can check that
both readers give the same rows. The faulty cases (a password, a damaged or foreign file) are
made from these by changing bytes. Run it with Debian's /usr/bin/python3 (python3-xlwt and
python3-openpyxl); the output is committed, so the tests never need Python.
"""

import datetime
import os
import struct
import sys
import zipfile

import openpyxl
import xlwt
from xlwt import CompoundDoc

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "data", "workbook")

MC = ["District", "District_Code", "ward", "MC_Name", "MC_CODE", "scheme", "Scheme_Code", "Ben_ID",
      "Pensioner_name_english", "F_H_Name_English", "Gender", "Age_at_the_time_of_Enrolment",
      "MONTH_OF_ENR", "YEAR_OF_ENR"]
VILLAGE = ["District", "District_Code", "Block_Name", "Village_Name", "Village_Code", "scheme", "Scheme_Code",
           "Ben_ID", "Pensioner_name_english", "F_H_Name_English", "Gender", "Age_at_the_time_of_Enrolment",
           "MONTH_OF_ENR", "YEAR_OF_ENR"]


class Date:
    """A date cell: the value and the number format it is shown in."""

    def __init__(self, value, fmt):
        self.value = value
        self.fmt = fmt


class Styled:
    """A number shown in a number format of its own."""

    def __init__(self, value, fmt):
        self.value = value
        self.fmt = fmt


MC_ROWS = [
    ["Hamirpur", 7, "Ward 1", "Hamirpur MC", "10401", "Old Age Pension", 1, 100001,
     "Ram Lal", "Sita Ram", "M", 67, "Jan", 2015],
    ["Hamirpur", "07", "Ward 2", "Hamirpur MC", 10402, "Widow Pension", 2, 100002,
     "Kamla Devi", "Late Shri Om Parkash", "F", 55, 2.5, "2016"],
    [None] * 14,
    ["Hamirpur", 7, "Ward 3", "Nadaun MC", "10403", "Disability Pension", 3, 100003,
     "Bir Singh O'Neil", "Hari Singh", "M", 45, Date(datetime.date(2017, 3, 1), "DD/MM/YYYY"), 2017],
    ["Kangra", 8, "Ward 1", "Kangra MC", "10501", "Old Age Pension", 1, 123456789,
     "Shanti  Devi ", "Bhagat Ram", "F", 71, "Dec", 2019],
]

VILLAGE_ROWS = [
    ["Mandi", 5, "Sadar", "Kataula", "20101", "Old Age Pension", 1, 200001,
     "Prem Chand", "Nanak Chand", "M", 66, "Apr", 2018],
    ["Mandi", 5, "Sadar", "Bhiuli", 20102, "Widow Pension", 2, 200002,
     "Durga Devi", "Late Shri Mast Ram", "F", 58, "May", 2018],
]

TYPES_ROWS = [
    ["Kind", "Value", "Other"],
    ["integer", 123456789, -7],
    ["decimal", 0.1, 2.5e-7],
    ["large", 1e20, 12345678901234.0],
    ["text", "  padded  ", "Ümlaut ✓"],
    ["number text", "007", "1e3"],
    [None, None, None],
    ["date", Date(datetime.date(2020, 1, 1), "DD/MM/YYYY"), Date(datetime.date(1999, 12, 31), "D-MMM-YY")],
    ["datetime", Date(datetime.datetime(2020, 1, 1, 18, 30, 15), "YYYY-MM-DD HH:MM:SS"),
     Date(datetime.datetime(2021, 6, 30, 0, 0, 0), "DD/MM/YYYY HH:MM")],
    ["time", Date(datetime.time(18, 0, 0), "HH:MM:SS"), Date(datetime.time(6, 15, 0), "[h]:mm")],
    ["custom", Date(datetime.date(2150, 7, 4), "[$-409]mmmm d, yyyy;@"), Styled(43831.75, '"Day" d')],
    ["styled number", Styled(1234.5, "0.00"), Styled(0.25, "0.0%")],
    [None, None, None],
    ["last", None, "x"],
]


def write_xls(path, sheets):
    workbook = xlwt.Workbook(encoding="utf-8")
    for name, rows in sheets:
        sheet = workbook.add_sheet(name)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                if value is None:
                    continue
                if isinstance(value, (Date, Styled)):
                    cell_value = value.value
                    if isinstance(cell_value, datetime.time):
                        cell_value = (cell_value.hour * 3600 + cell_value.minute * 60 + cell_value.second) / 86400.0
                    sheet.write(r, c, cell_value, xlwt.easyxf(num_format_str=value.fmt))
                else:
                    sheet.write(r, c, value)
    workbook.save(path)
    return workbook


def write_xlsx(path, sheets):
    workbook = openpyxl.Workbook()
    workbook.remove(workbook.active)
    for name, rows in sheets:
        sheet = workbook.create_sheet(name)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                if value is None:
                    continue
                cell = sheet.cell(row=r + 1, column=c + 1)
                if isinstance(value, (Date, Styled)):
                    cell.value = value.value
                    cell.number_format = value.fmt
                else:
                    cell.value = value
    workbook.save(path)


def write_both(stem, sheets):
    write_xls(os.path.join(OUT, stem + ".xls"), sheets)
    write_xlsx(os.path.join(OUT, stem + ".xlsx"), sheets)


def password_protected_xls(path):
    """An .xls whose globals carry a FILEPASS record (RC4 encryption) where WRITEACCESS was."""
    workbook = xlwt.Workbook()
    workbook.add_sheet("Sheet1").write(0, 0, "secret")
    data = workbook.get_biff_data()
    offset = 20 + 6 + 6 + 4  # BOF, INTERFACEHDR, MMS, INTERFACEEND
    assert struct.unpack_from("<HH", data, offset) == (0x005C, 112)
    filepass = struct.pack("<HHHHH", 0x002F, 54, 1, 1, 1) + b"\x11" * 48
    writeaccess = struct.pack("<HH", 0x005C, 54) + b" " * 54
    data = data[:offset] + filepass + writeaccess + data[offset + 116:]
    CompoundDoc.XlsDoc().save(path, data)


def encrypted_xlsx(path):
    """A compound file holding an EncryptedPackage stream, as Excel writes a password-protected .xlsx."""
    CompoundDoc.XlsDoc().save(path, b"\x00" * 4096)
    with open(path, "rb") as f:
        data = bytearray(f.read())
    old = "Workbook\x00".encode("utf-16-le")
    at = data.index(old)
    new = "EncryptedPackage\x00".encode("utf-16-le")
    data[at:at + 64] = new + b"\x00" * (64 - len(new))
    struct.pack_into("<H", data, at + 64, len(new))
    with open(path, "wb") as f:
        f.write(data)


HANDMADE_PARTS = {
    "[Content_Types].xml": (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/></Types>'),
    "_rels/.rels": (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'officeDocument" Target="/book/main.xml"/></Relationships>'),
    "book/main.xml": (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<x:workbook xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
        'xmlns:rel="http://schemas.openxmlformats.org/officeDocument/2006/relationships">'
        '<x:workbookPr date1904="1"/><x:sheets>'
        '<x:sheet name="Chart" sheetId="2" rel:id="rId9"/>'
        '<x:sheet name="Sheet1" sheetId="1" rel:id="rId3"/></x:sheets></x:workbook>'),
    "book/_rels/main.xml.rels": (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'worksheet" Target="sheets/../sheets/one.xml"/>'
        '<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'sharedStrings" Target="text.xml"/>'
        '<Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
        'styles" Target="look.xml"/></Relationships>'),
    "book/text.xml": (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3">'
        '<si><t>District</t></si>'
        '<si><r><rPr><b/></rPr><t>Ben</t></r><r><t xml:space="preserve">_ID</t></r>'
        '<rPh sb="0" eb="1"><t>PHONETIC</t></rPh></si>'
        '<si><t xml:space="preserve">  </t></si>'
        '<si><t>line_x000D_break &amp; more</t></si></sst>'),
    "book/look.xml": (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
        '<numFmts count="1"><numFmt numFmtId="164" formatCode="dd\\-mm\\-yyyy"/></numFmts>'
        '<cellXfs count="4"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="22"/></cellXfs>'
        '</styleSheet>'),
    "book/sheets/one.xml": (
        '<?xml version="1.0" encoding="UTF-8"?>'
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
        '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="D1" t="inlineStr">'
        '<is><t>Note</t></is></c></row>'
        '<row><c t="inlineStr"><is><r><t>Ham</t></r><r><t>irpur</t></r></is></c><c><v>100001</v></c>'
        '<c r="C2" t="b"><v>1</v></c><c r="D2" t="e"><v>#N/A</v></c></row>'
        '<row r="4"><c r="A4" t="s"><v>2</v></c><c r="B4" s="1"><v>0</v></c><c r="C4" s="2"><v>1</v></c>'
        '<c r="D4" s="3"><v>1.5</v></c></row>'
        '<row r="5"><c r="A5" t="str"><f>A1</f><v>District</v></c><c r="B5" t="s"><v>3</v></c>'
        '<c r="C5" s="1"/><c r="D5"><v>  -2.50E+1 </v></c></row>'
        '<row r="7"/>'
        '</sheetData></worksheet>'),
}


def handmade_xlsx(path):
    """An .xlsx written by hand, with what the usual writers leave out: namespace prefixes, parts
    outside xl/, rich and inline strings, rows and cells without references, booleans, errors,
    formula texts, escaped characters, the 1904 date system, a sheet that is not in the package."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as package:
        for name, text in HANDMADE_PARTS.items():
            package.writestr(zipfile.ZipInfo(name, (2024, 1, 1, 0, 0, 0)), text)


def truncated(source, target, keep):
    with open(source, "rb") as f:
        data = f.read()
    with open(target, "wb") as f:
        f.write(data[:keep] if keep > 0 else data[:len(data) // 2])


def control_characters(path):
    """A control character in a name of the third row: XML cannot carry it, .xlsx writers refuse it."""
    rows = [list(row) for row in MC_ROWS[:2]]
    rows[1][8] = "Ram\x01Lal"
    write_xls(path, [("Sheet1", [MC] + rows)])


def main():
    os.makedirs(OUT, exist_ok=True)
    write_both("mc", [("Sheet1", [MC] + MC_ROWS), ("Notes", [["written by make-workbook-fixtures.py"]])])
    write_both("village", [("sheet1", [VILLAGE] + VILLAGE_ROWS)])
    write_both("types", [("Types", TYPES_ROWS), ("Sheet1", [["only"]])])
    ward = list(MC)
    ward[2] = "Ward"
    write_both("ward-heading", [("Sheet1", [ward] + MC_ROWS[:1])])
    write_both("other-sheet", [("Beneficiaries", [MC] + MC_ROWS[:1])])
    text_ben_id = [list(MC_ROWS[0])]
    text_ben_id[0][7] = "BEN-0001"
    write_both("text-ben-id", [("Sheet1", [MC] + text_ben_id)])
    long_gender = [list(MC_ROWS[0])]
    long_gender[0][10] = "Transgender person"
    write_both("long-gender", [("Sheet1", [MC] + long_gender)])
    without_code = [h for h in MC if h != "MC_CODE"]
    write_both("without-mc-code", [("Sheet1", [without_code] + [[v for i, v in enumerate(MC_ROWS[0]) if i != 4]])])
    write_both("both-kinds", [("Sheet1", [MC + ["Block_Name"]] + [MC_ROWS[0] + ["Sadar"]])])
    write_both("empty-sheet", [("Sheet1", [])])
    control_characters(os.path.join(OUT, "control-character.xls"))

    handmade_xlsx(os.path.join(OUT, "handmade.xlsx"))
    password_protected_xls(os.path.join(OUT, "password.xls"))
    encrypted_xlsx(os.path.join(OUT, "password.xlsx"))
    truncated(os.path.join(OUT, "mc.xls"), os.path.join(OUT, "damaged.xls"), 0)
    truncated(os.path.join(OUT, "mc.xlsx"), os.path.join(OUT, "damaged.xlsx"), 0)
    with open(os.path.join(OUT, "not-a-workbook.xls"), "w") as f:
        f.write("District,Ben_ID\nHamirpur,100001\n")


if __name__ == "__main__":
    sys.exit(main())
