"""Compares a sheet cell by cell with what an exchange brought back.

    compare_cells.py listing EXPECTED ACTUAL [options]
    compare_cells.py csv EXPECTED CSVFILE [options]

EXPECTED and ACTUAL are listings as exchange_tool prints them, one cell a
line: "A1 N 12.5" (number), "B1 T text" (text), "C1 E" (error value), and
the lines "cut n" and "missing n". CSVFILE is a comma-separated file a
peer program wrote (UTF-8), read as RFC 4180 says; its fields carry no
type, so a number is a field that reads as one and every other field that
is not empty is a text.

Options:
    --digits N   numbers are equal when they agree to N significant digits
                 (default 14, all a MOX-TAB number has)
    --latin1     expected texts are those a reader that takes UTF-8 bytes
                 for Latin-1 sees

Every cell of either side must be on the other, with the same value or text,
at the same position; the differences are printed and the exit status is 1.
"""

import csv
import decimal
import re
import sys


def column_name(index):
    name = ""
    index += 1
    while index:
        index, rest = divmod(index - 1, 26)
        name = chr(ord("A") + rest) + name
    return name


def read_listing(path):
    cells = {}
    with open(path, encoding="utf-8") as f:
        for line in f.read().split("\n"):
            if not line:
                continue
            name, _, rest = line.partition(" ")
            if name in ("cut", "missing"):
                cells[name] = ("C", rest)
                continue
            kind, _, value = rest.partition(" ")
            if kind == "F":
                kind = "N"
            cells[name] = (kind, value)
    return cells


def read_csv(path):
    cells = {}
    with open(path, encoding="utf-8", newline="") as f:
        for r, row in enumerate(csv.reader(f)):
            for c, field in enumerate(row):
                if field == "":
                    continue
                name = column_name(c) + str(r + 1)
                kind = "N" if as_number(field) is not None else "T"
                cells[name] = (kind, field)
    return cells


def as_number(text):
    if not re.fullmatch(r"\s*[-+]?(\d+\.?\d*|\.\d+)([eEdD][-+]?\d+)?\s*", text):
        return None
    return decimal.Decimal(re.sub("[dD]", "E", text.strip()))


def rounded(number, digits):
    if number == 0:
        return number
    with decimal.localcontext() as ctx:
        ctx.prec = digits
        ctx.rounding = decimal.ROUND_HALF_UP
        return +number


def same(expected, actual, digits, latin1):
    kind, value = expected
    if kind != actual[0]:
        return False
    if kind == "N":
        return rounded(as_number(value), digits) == rounded(as_number(actual[1]), digits)
    if kind == "T" and latin1:
        value = value.encode("utf-8").decode("latin-1")
    return value == actual[1]


def main(argv):
    mode, expected_path, actual_path = argv[1:4]
    digits = 14
    latin1 = False
    rest = argv[4:]
    while rest:
        option = rest.pop(0)
        if option == "--digits":
            digits = int(rest.pop(0))
        elif option == "--latin1":
            latin1 = True
        else:
            print("unknown option " + option)
            return 2
    expected = read_listing(expected_path)
    if mode == "csv":
        expected = {k: v for k, v in expected.items() if v[0] != "C"}
        actual = read_csv(actual_path)
    else:
        actual = read_listing(actual_path)
    faults = []
    for name in sorted(set(expected) | set(actual)):
        e = expected.get(name)
        a = actual.get(name)
        if e is None:
            faults.append("%s: unexpected %s %r" % (name, a[0], a[1]))
        elif a is None:
            faults.append("%s: missing, expected %s %r" % (name, e[0], e[1]))
        elif not same(e, a, digits, latin1):
            faults.append("%s: expected %s %r, got %s %r" % (name, e[0], e[1], a[0], a[1]))
    for fault in faults:
        print("  " + fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
