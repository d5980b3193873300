#!/usr/bin/env python3
"""Prints a C++ string literal holding the code page 932 bytes of each argument.

The engine keeps its fixed texts as Shift_JIS byte strings; this tool writes
them so that the source stays ASCII and the comment beside each literal can
show the text as a reader sees it.
"""
import sys


def literal(text: str) -> str:
    out = []
    prev_hex = False
    for b in text.encode("cp932"):
        ch = chr(b)
        if 0x20 <= b < 0x7F and ch not in '"\\':
            # A hex escape swallows every following hex digit, so a digit or
            # letter after one would change the escape: split the literal.
            if prev_hex and ch in "0123456789abcdefABCDEF":
                out.append('" "')
            out.append(ch)
            prev_hex = False
        elif ch in '"\\':
            out.append("\\" + ch)
            prev_hex = False
        else:
            out.append("\\x%02x" % b)
            prev_hex = True
    return '"' + "".join(out) + '"'


if __name__ == "__main__":
    for arg in sys.argv[1:]:
        print(f"{literal(arg)}  // {arg}")
