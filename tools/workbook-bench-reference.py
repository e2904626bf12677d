#!/usr/bin/python3
"""The reference side of bench/WorkbookBench.cpp, run with Debian's /usr/bin/python3.

  workbook-bench-reference.py xls-from-xlsx IN.xlsx OUT.xls
      writes the first sheet of IN.xlsx as an Excel 97-2003 workbook (python3-openpyxl, python3-xlwt)
  workbook-bench-reference.py time FILE.xls FILE.xlsx [RUNS]
      reads every cell of "Sheet1" of each with the readers Debian ships for Python, python3-xlrd
      for .xls and python3-openpyxl in read-only mode for .xlsx, and prints the best time of RUNS
      (default 3) as "xlrd WALL CPU" and "openpyxl WALL CPU", in seconds
"""

import sys
import time

import openpyxl


def xls_from_xlsx(source, target):
    import xlwt
    book = openpyxl.load_workbook(source, read_only=True)
    sheet = book["Sheet1"]
    out = xlwt.Workbook(encoding="utf-8")
    out_sheet = out.add_sheet("Sheet1")
    for r, row in enumerate(sheet.iter_rows(values_only=True)):
        for c, value in enumerate(row):
            if value is not None:
                out_sheet.write(r, c, value)
    out.save(target)


def read_xls(path):
    import xlrd
    book = xlrd.open_workbook(path)
    sheet = book.sheet_by_name("Sheet1")
    cells = 0
    for r in range(sheet.nrows):
        cells += len(sheet.row_values(r))
    return cells


def read_xlsx(path):
    book = openpyxl.load_workbook(path, read_only=True)
    cells = 0
    for row in book["Sheet1"].iter_rows(values_only=True):
        cells += len(row)
    book.close()
    return cells


def best_time(read, path, runs):
    wall = cpu = None
    for _ in range(runs):
        start, start_cpu = time.perf_counter(), time.process_time()
        read(path)
        elapsed, elapsed_cpu = time.perf_counter() - start, time.process_time() - start_cpu
        wall = elapsed if wall is None else min(wall, elapsed)
        cpu = elapsed_cpu if cpu is None else min(cpu, elapsed_cpu)
    return "%.6f %.6f" % (wall, cpu)


def main(argv):
    if len(argv) == 4 and argv[1] == "xls-from-xlsx":
        xls_from_xlsx(argv[2], argv[3])
        return 0
    if len(argv) in (4, 5) and argv[1] == "time":
        runs = int(argv[4]) if len(argv) == 5 else 3
        print("xlrd %s" % best_time(read_xls, argv[2], runs), flush=True)
        print("openpyxl %s" % best_time(read_xlsx, argv[3], runs), flush=True)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
