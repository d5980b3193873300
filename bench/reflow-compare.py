#!/usr/bin/env python3
"""Compares the pri run of two quillox-cli builds on random received mails.

A check for work on the pri run's speed, whose output must not change:
writes random mails (quotation depths 0-3 with ">", ">>" and "> >" marks,
lines wrapped at 30-78 columns, Japanese and ASCII words, emoji, combining
marks, list items, separators, "-- " signatures, tabs, indented code,
directive-looking lines, lone Shift_JIS lead bytes and damaged UTF-8,
trailing blanks, CR LF and LF) and runs both builds as filters on each, in
Shift_JIS and in UTF-8 (ambiguous characters 1 and 2 columns wide), with
Reflow on and off. Prints how many runs differ; exits 1 when any does and
keeps those mails in a directory it names.

Usage: bench/reflow-compare.py REFERENCE [CANDIDATE] [--count N] [--seed S]
  REFERENCE  the quillox-cli to compare with (e.g. a build of main)
  CANDIDATE  default: build/bin/quillox-cli beside this script's parent
"""
import argparse
import os
import random
import subprocess
import sys
import tempfile

JAPANESE = ["会議", "資料", "明日", "について", "ですが", "確認", "お願いします", "。", "、",
            "テスト", "ａｂｃ", "ー", "〜", "①", "「引用」", "ｶﾀｶﾅ", "表示", "能", "ソ", "予定",
            "―", "＝", "！", "？", "．"]
OTHER = ["😀", "👍🏽", "👨‍👩‍👧", "🇯🇵", "❤️", "#️⃣", "한국어", "हिन्दी", "ไทย", "؀1", "°", "±",
         "Ω", "\u200b", "\u0301", "a\u0308", "\ufe0f", "か\u3099"]
ASCII = ["the", "quick", "brown", "fox", "jumps", "over", "lazy", "dog.", "Hello,", "world!",
         "is", "it?", "Supercalifragilistic", "a", "I", "mail", "client", "wrapped", "this",
         "line", "at", "seventy", "e\u0301tude", "caf\u00e9", "x" * 30,
         "http://example.org/a/b", "(1)", "--", "-", "@incl(x)", "@nop"]
SPECIAL = ["-- ", "--", "----------", "＝＝＝＝＝", "- item", "* star", "+ plus", "1. one",
           "12) two", "(3) three", "・中黒", "※注意", "■四角", "①丸数字", "@incl(x)", "@nop",
           "@setv(a,1)", "@~2", "@sep", "@sep(=)", "@incl(x", "@", "\t\tcode();",
           "    indented code", "   ", "\t", " - - -", "= = =", "ーーー", "。。。", "@incn(y)",
           "@NOP", "@nop ", " @nop"]
MARKS = ["", ">", "> ", ">>", ">> ", "> >", "> > ", ">>>", ">>> ", ">  "]


def paragraph(rnd, width, japanese, other):
    lines, line = [], ""
    for _ in range(rnd.randint(3, 60)):
        r = rnd.random()
        word = rnd.choice(JAPANESE if r < japanese else OTHER if r < japanese + other else ASCII)
        wide = ord(word[0]) > 127 and line and ord(line[-1]) > 127
        blank = "" if not line or wide else " "
        if line and len(line) + len(blank) + len(word) > width:
            lines.append(line)
            line = word
        else:
            line += blank + word
    return lines + ([line] if line else [])


def mail(rnd):
    lines = []
    for _ in range(rnd.randint(1, 25)):
        mark = rnd.choice(MARKS)
        r = rnd.random()
        if r < 0.15:
            body = [rnd.choice(SPECIAL)]
        elif r < 0.22:
            body = [""]
        else:
            body = paragraph(rnd, rnd.randint(30, 78), rnd.choice([0, 0.3, 0.9, 1]),
                             rnd.choice([0, 0, 0.1]))
        for b in body:
            t = rnd.random()
            if t < 0.05:
                b += " " * rnd.randint(1, 3)
            elif t < 0.08:
                b += "\t"
            elif t < 0.11:
                b = " " * rnd.randint(1, 5) + b
            elif t < 0.13:
                b = "\t" + b
            lines.append((mark if rnd.random() < 0.9 else rnd.choice(MARKS)) + b)
    end = rnd.choice(["\r\n", "\n"])
    return end.join(lines) + ("" if rnd.random() < 0.2 else end)


def damaged(rnd, data, pieces):
    for _ in range(rnd.randint(1, 4)):
        at = rnd.randrange(len(data) + 1)
        data = data[:at] + rnd.choice(pieces) + data[at:]
    return data


def main():
    here = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("reference")
    ap.add_argument("candidate", nargs="?", default=os.path.join(here, "build/bin/quillox-cli"))
    ap.add_argument("--count", type=int, default=200)
    ap.add_argument("--seed", type=int, default=1)
    args = ap.parse_args()
    rnd = random.Random(args.seed)
    work = tempfile.mkdtemp(prefix="reflow-compare.")
    ini = os.path.join(work, "settings.ini")
    with open(ini, "w") as f:
        f.write("[Strings]\nRefer=>\n")
    runs = differ = 0
    for k in range(args.count):
        text = mail(rnd)
        sjis = text.encode("cp932", errors="replace")
        if rnd.random() < 0.3:
            sjis = damaged(rnd, sjis, [b"\x81", b"\x82", b"\x88", b"\xe0", b"\xfc", b"\x87"])
        utf8 = text.encode("utf-8")
        if rnd.random() < 0.2:
            utf8 = damaged(rnd, utf8, [b"\xe3", b"\x80", b"\xff", b"\xcc\x81"])
        if rnd.random() < 0.1:
            utf8 = b"\xef\xbb\xbf" + utf8
        inputs = [(sjis, ["--encoding", "shift_jis"])] + [
            (utf8, ["--encoding", "utf-8", "--ambiguous-width", w]) for w in ("1", "2")]
        for data, settings in inputs:
            for reflow in ([], ["--reflow"]):
                command = ["--ini", ini, *settings, *reflow, "--line-end", "crlf", "--pri", "-"]
                got = [subprocess.run([binary, *command], input=data, capture_output=True)
                       for binary in (args.reference, args.candidate)]
                runs += 1
                if (got[0].returncode, got[0].stdout) != (got[1].returncode, got[1].stdout):
                    differ += 1
                    name = os.path.join(work, f"mail{k}.txt")
                    with open(name, "wb") as f:
                        f.write(data)
                    print("differs:", name, " ".join(command))
    print(f"{runs} runs, {differ} differ" + (f" (mails in {work})" if differ else ""))
    if not differ:
        os.remove(ini)
        os.rmdir(work)
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
