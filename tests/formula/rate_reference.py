#!/usr/bin/python3
"""Prints the reference rows of the RATE table in rate_test.cpp.

For each (principal, payment, periods) it finds the rate r with
principal * r / (1 - (1 + r) ** -periods) = payment by bisection in
60-digit decimal arithmetic, and prints r rounded to 14 significant digits
as the evaluator's text form would show it.
"""
from decimal import Decimal, getcontext, ROUND_HALF_UP

getcontext().prec = 60

CASES = [
    ("100", "100.005", "1"),
    ("100", "100.0001", "1"),
    ("1000", "88.85", "12"),
    ("1000", "88.852789", "12"),
    ("200000", "1199.1", "360"),
    ("100", "10.5", "10"),
    ("100", "50", "3"),
    ("1", "1000", "1"),
    ("1000", "100.001", "10"),
    ("12", "1.0000001", "12"),
    ("100", "34", "3"),
    ("100", "60", "2.5"),
    ("0.03", "0.0101", "3"),
    ("5E20", "6E19", "10"),
]


def payment(a, r, n):
    return a * r / (1 - (1 + r) ** -n)


def rate(a, b, n):
    low, high = Decimal(0), b / a
    for _ in range(400):
        r = (low + high) / 2
        if b < payment(a, r, n):
            high = r
        else:
            low = r
    return (low + high) / 2


def fourteen(x):
    exp = x.adjusted()
    q = Decimal(1).scaleb(exp - 13)
    return x.quantize(q, rounding=ROUND_HALF_UP).normalize()


for a, b, n in CASES:
    r = fourteen(rate(Decimal(a), Decimal(b), Decimal(n)))
    print(f'{{"RATE({a},{b},{n})", "{r:E}"}},')
