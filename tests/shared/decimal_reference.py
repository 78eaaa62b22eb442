#!/usr/bin/env python3
"""The reference behind the decimal tests' expected values.

The tables of decimal_test.cpp that compare against a reference (the
arithmetic, the functions to fourteen digits and the hard cases) hold rows
{"op", "a", "b", "want"}. This script computes `want` independently: the
operands are read as the system reads them (rounded to 14 significant
digits), the exact result is taken with Python's decimal module (add, sub,
mul, div) or mpmath at 120 digits (the functions), rounded to 14
significant digits half away from zero, and written as the system writes a
number (a blank or "-", no leading zero, "D+nn" beyond fourteen places).

  decimal_reference.py check decimal_test.cpp   every reference row agrees
  decimal_reference.py row OP A [B]             one new row, to paste
  decimal_reference.py random N [SEED]          N new arithmetic rows

Rows whose expected value is an error number ("#6") are not computed.
"""

import random
import re
import sys
from decimal import ROUND_HALF_UP, Context, Decimal, localcontext

try:
    import mpmath
except ImportError:  # the arithmetic needs only decimal
    mpmath = None

DIGITS = 14
REFERENCE_TESTS = (
    "AgainstReference",
    "ShortReciprocalsAgainstReference",
    "ToFourteenDigits",
    "HardCases",
)
FUNCTIONS = ("LOG", "EXP", "SQR", "SIN", "COS", "TAN", "ATN", "POW")


def fourteen(x):
    """x rounded to 14 significant digits, ties away from zero."""
    return Context(prec=DIGITS, rounding=ROUND_HALF_UP).plus(x)


def operand(text):
    return fourteen(Decimal(text)) if text else Decimal(0)


def exact(op, a, b):
    with localcontext() as ctx:
        ctx.prec = 200
        if op == "add":
            return a + b
        if op == "sub":
            return a - b
        if op == "mul":
            return a * b
        if op == "div":
            return a / b
    if mpmath is None:
        raise SystemExit("the functions' reference needs mpmath (python3-mpmath)")
    mpmath.mp.dps = 120
    x, y = mpmath.mpf(str(a)), mpmath.mpf(str(b))
    f = {
        "LOG": lambda: mpmath.log(x),
        "EXP": lambda: mpmath.exp(x),
        "SQR": lambda: mpmath.sqrt(x),
        "SIN": lambda: mpmath.sin(x),
        "COS": lambda: mpmath.cos(x),
        "TAN": lambda: mpmath.tan(x),
        "ATN": lambda: mpmath.atan(x),
        "POW": lambda: mpmath.power(x, y),
    }[op]
    return Decimal(mpmath.nstr(f(), 100, strip_zeros=False, min_fixed=1, max_fixed=0))


def to_text(x):
    """The number as the system's to_text writes it."""
    if x == 0:
        return " 0"
    r = fourteen(x)
    sign, digits, exponent = r.as_tuple()
    d = "".join(map(str, digits)).rstrip("0")
    p = len(digits) + exponent  # value = 0.d x 10^p
    nd = len(d)
    s = "-" if sign else " "
    frac = nd - p if nd > p else 0
    if p <= DIGITS and frac <= DIGITS:
        if p <= 0:
            return s + "." + "0" * -p + d
        if nd <= p:
            return s + d + "0" * (p - nd)
        return s + d[:p] + "." + d[p:]
    s += d[0]
    if nd > 1:
        s += "." + d[1:]
    x10 = p - 1
    return s + "D" + ("-" if x10 < 0 else "+") + "%02d" % abs(x10)


def want(op, a, b):
    return to_text(exact(op, operand(a), operand(b)))


def cpp_row(op, a, b):
    return '      {"%s", "%s", "%s", "%s"},' % (op, a, b, want(op, a, b))


ROW = re.compile(r'\{"(\w+)", "([^"]*)", "([^"]*)", "([^"]*)"\}')


def reference_rows(path):
    """The rows of the reference tests in the test source."""
    text = open(path, encoding="utf-8").read()
    for name in REFERENCE_TESTS:
        start = text.index(", %s)" % name)
        end = text.index("\n}\n", start)
        for m in ROW.finditer(text, start, end):
            yield m.groups()


def check(path):
    bad = checked = 0
    for op, a, b, expected in reference_rows(path):
        if expected.startswith("#"):
            continue
        checked += 1
        got = want(op, a, b)
        if got != expected:
            bad += 1
            print('%s %s %s: table "%s", reference "%s"' % (op, a, b, expected, got))
    print("%d rows checked, %d differ" % (checked, bad))
    return 1 if bad or checked == 0 else 0


def random_operand(rng):
    coef = rng.choice([10**13, 10**14 - 1, rng.randrange(10**13, 10**14)])
    coef //= 10 ** rng.randrange(0, 14)
    return "%sE%d" % (Decimal(coef).normalize(), rng.randrange(-12, 14)) if coef else "0"


def random_rows(n, seed):
    rng = random.Random(seed)
    for _ in range(n):
        op = rng.choice(["add", "sub", "mul", "div"])
        a, b = random_operand(rng), random_operand(rng)
        if rng.random() < 0.5:
            a = "-" + a
        if op == "div" and Decimal(b) == 0:
            continue
        print(cpp_row(op, a, b))


def main(argv):
    if len(argv) == 3 and argv[1] == "check":
        return check(argv[2])
    if len(argv) in (4, 5) and argv[1] == "row":
        print(cpp_row(argv[2], argv[3], argv[4] if len(argv) == 5 else ""))
        return 0
    if len(argv) in (3, 4) and argv[1] == "random":
        random_rows(int(argv[2]), int(argv[3]) if len(argv) == 4 else 1)
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
