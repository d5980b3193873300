#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into fuzz/corpus/<target>/.

Seeds are small real inputs: Japanese text in Shift_JIS, every directive,
quoted mail, INI files. The header bytes of each target are described at the
top of its source file. Run it again after changing a header layout:
    python3 fuzz/make_corpus.py
"""
import pathlib

HERE = pathlib.Path(__file__).resolve().parent
EXAMPLES = HERE.parent / "examples"


def sjis(text):
    return text.encode("cp932")


def number(value):
    """The ChooseNumber selector byte of a small value (-32 to 95)."""
    assert -32 <= value <= 95
    return value + 32


def write(target, name, data):
    directory = HERE / "corpus" / target
    directory.mkdir(parents=True, exist_ok=True)
    (directory / name).write_bytes(data)


# ---------------------------------------------------------------- post run

REFS = {">": 0, "> ": 1, "|": 3, "＞": 5}
RS_NONE, RS_SMALL, RS_FRESH = 0, 1, 13
RE_NONE, RE_SMALL, RE_FRESH = 0, 1, 11


def post_header(flags=0, fault_file=0, fault_pos=0, rp=71, rpa=0, rpm=0, tabs=4, inds=4,
                refs=">", rs=RS_FRESH, re=RE_FRESH, mail_safety=0):
    return bytes([flags, fault_file, fault_pos, number(rp), number(rpa), number(rpm),
                  number(tabs), number(inds), REFS[refs], rs, re, mail_safety])


def crlf(text):
    return sjis(text.replace("\n", "\r\n"))


def files(main, a=b"", b=b"", c=b"", long=b"", d=b""):
    return b"\f".join([main, a, b, c, long, d])


WRAP_EXAMPLES = "\n".join([
    "彼は「今日は雨です。」と言った。あしたは晴れ。",
    "The quick brown fox jumps over the lazy dog again.",
    "aaaa bbbb cccc dddd e",
    "aaaa bbbb cccc dddd eeee",
    "aaaa bbbb cccc ddd「eeee」",
    "abcdefghijklmnopqrstuvwxyz and more",
    "x\ty\tz",
    "全角　空白　と\tタブ。",
    "",
]) + "\n"

DIRECTIVES = "\n".join([
    "@n",
    "一つ目の項目です。",
    "@i+",
    "@n",
    "深い項目。",
    "@i-",
    "@n",
    "二つ目。",
    "@nc",
    "@sep",
    "@sep(=,Chapter 1,c,30)",
    "@sep(*,\"Note, a (b)\",t,20)",
    "@sep(#,,b,10)",
    "@sep(ab,t,x,y,z)",
    "@sep(-,a,c,10,x)",
    "@setv(rp,40)",
    "@setv(refs,\"> \")",
    "@~2",
    "引用された行です。",
    "@~",
    "@setv(rp,org)",
    "@setv(width,60)",
    "@setv(rp,x)",
    "@setv(rp)",
    "@nop",
    "@i+",
    "  写されるだけの行",
    "@nop",
    "@incl(A.MPP)",
    "@incn(B.TXT)",
    "@incl(SUB\\C.MPP)",
    "@incl(LONGINCLUDENAME.MPP)",
    "@incl(DIR.MPP)",
    "@incl(SUB)",
    "@incl(MISSING.MPP)",
    "@incl(TEST.MPP)",
    "@incn(TEST.TXT)",
    "@incn(D)",
    "@unknown",
    "user@example.com さん",
]) + "\n"

INCLUDED_A = "\n".join([
    "@i+",
    "@n",
    "取り込まれた文書の段落です。",
    "@incl(B.TXT)",
    "@incn(B.TXT)",
    "@setv(tabs,8)",
    "@nop",
    "@i+",
    "text",
    "@nop",
]) + "\n"

INCLUDED_B = "そのまま\t写す行\n@sep\n" + "長い" * 40 + "\n最後の行"
INCLUDED_C = "@nop\n@n\n閉じない nop\n"


def post_seed(name, data):
    """A seed of both post-run targets, which read the same jobs."""
    for target in ("fuzz_post_run", "fuzz_post_run_reference"):
        write(target, name, data)


def post_seeds():
    post_seed("wrap_examples",
              post_header(rp=20, rpa=3, rpm=6, rs=RS_SMALL, re=RE_SMALL) + crlf(WRAP_EXAMPLES))
    post_seed("directives",
              post_header() + files(crlf(DIRECTIVES), crlf(INCLUDED_A), crlf(INCLUDED_B),
                                    crlf(INCLUDED_C), crlf("@sep(~,長い名前,c,30)\n"), b"d\n"))
    post_seed("directives_tagjump_tiny_buffer",
              post_header(flags=1 | (1 << 2), rp=30) + files(crlf(DIRECTIVES), crlf(INCLUDED_A),
                                                              crlf(INCLUDED_B), crlf(INCLUDED_C)))
    post_seed("directives_well_formed_read_fault",
              post_header(flags=2 | (2 << 2) | (4 << 5), fault_file=3, fault_pos=40) +
              files(crlf(DIRECTIVES), crlf(INCLUDED_A), crlf(INCLUDED_B)))
    post_seed("directives_write_fault",
              post_header(flags=(5 << 5), fault_file=1, fault_pos=200) +
              files(crlf(DIRECTIVES), crlf(INCLUDED_A), crlf(INCLUDED_B)))
    for example in ("reply.mpp", "sign.mpp"):
        post_seed(example,
                  post_header(rpa=5, rpm=20) + (EXAMPLES / example).read_bytes())
    post_seed("quoted_mail",
              post_header(refs="> ") + crlf("@~1\n山田さん\n@~2\n 見積書を添付します。\n@~3\n"
                                            " 四月分のご注文の件、\n@~1\n\n金額が違います。\n"))
    post_seed("lf_and_lone_cr", post_header() + sjis("a\nb\rc\r\n\r\n@sep\nend"))
    # Characters ISO-2022-JP cannot carry, among lines that it can, with the
    # mail check on and a small buffer (the look ahead cut at every read);
    # a lead byte alone before a line end; an included file.
    mail = crlf("見積書を送ります。\n①から③までの項目と㈱の表記、ｶﾀｶﾅもあります。\n"
                "ふつうの行です。ふつうの行です。\n@incl(A.MPP)\nⅠ章の終わり\n")
    for level, buffer in ((1, 1), (2, 2), (2, 0)):
        post_seed(f"mail_check_{level}_buffer_{buffer}",
                  post_header(flags=buffer << 2, rp=30, mail_safety=level) +
                  files(mail + b"\x82\r\n\x87\n", crlf("含まれる①の行\n")))
    # A close fault on the error file (file 2): a run with messages closes
    # it and fails; a run without messages discards it unclosed and succeeds.
    close_fault = 6 << 5
    post_seed("close_fault_error_file_with_messages",
              post_header(flags=close_fault, fault_file=2) + crlf("@sep(ab)\n本文です。\n"))
    post_seed("regress_close_fault_error_file_without_messages",
              post_header(flags=close_fault, fault_file=2) + crlf("短い一行です。\n"))


# ----------------------------------------------------------------- pri run

def pri_seeds():
    mail = crlf("Dear all,\n> Hello\n> > nested\n>\n> more\n\nback\n@nop\n")
    write("fuzz_pri_run", "depth_table", bytes([0, 0, 0, REFS[">"]]) + mail)
    write("fuzz_pri_run", "depth_table_refs_blank", bytes([0, 0, 0, REFS["> "]]) + mail)
    write("fuzz_pri_run", "received", bytes([1, 0, 0, REFS[">"]]) +
          (EXAMPLES / "received.txt").read_bytes())
    write("fuzz_pri_run", "japanese_refs", bytes([2, 0, 0, REFS["＞"]]) +
          crlf("＞＞引用です\n＞一段\n本文\n"))
    write("fuzz_pri_run", "read_fault", bytes([3 | (4 << 5), 0, 17, REFS[">"]]) + mail)
    write("fuzz_pri_run", "no_final_line_end", bytes([0, 0, 0, REFS[">"]]) + sjis(">>a\r\n>b"))


# ------------------------------------------------------ reader and parser

def token_seeds():
    lines = [
        "abc-def,ghi.",
        "ab@cd.ef gh",
        "@sep(\"-)\",3)",
        "@nop\t",
        "@incl(FILE.MPP",
        "彼は「今日は雨です。」",
        "ｱｲｳ半角カナ",
        "1,000.5 e.g.",
    ]
    for i, line in enumerate(lines):
        write("fuzz_read_token", "line%d" % i, sjis(line))
    write("fuzz_read_token", "lead_at_end", sjis("表") + b"\x81")
    write("fuzz_read_token", "trail_backslash", sjis("ソ\\表示"))


def call_seeds():
    calls = [
        "@sep()",
        "@sep(a",
        "@setv(refs,\"a,b\")",
        "@x(\"say \"\"hi\"\"\")",
        "@x( a , b )",
        "@x('a,b')",
        "@x(a)tail",
        "@sep(=,\"第一章\",c,60)",
        "no parenthesis",
    ]
    for i, call in enumerate(calls):
        write("fuzz_parse_call", "call%d" % i, b'"' + sjis(call))
    write("fuzz_parse_call", "apostrophe", b"'" + sjis("@setv(rs,'a,b')"))


# ----------------------------------------------------------------- profile

def profile_seeds():
    ini = (EXAMPLES / "QUILLOX.INI").read_bytes()
    write("fuzz_profile_file", "quillox_ini_no_edit", b"\0" + ini)
    edits = bytes([3, 0, 1, 2]) + b"80" + bytes([5, 6, 4]) + sjis("ソ表") + bytes([7, 0, 0])
    write("fuzz_profile_file", "quillox_ini_edits", edits + ini)
    odd = sjis("; comment\nbefore=section\n[File]\r\nPriFileInExt=.TXT \n [ Other ]\n"
               "TagJump=1\n[File]\nPriFileInExt=.XXX\n[ソ]\nkey=値\nno equals\n")
    write("fuzz_profile_file", "odd_lines", bytes([2, 0x80, 0x80, 3]) + b"abc" +
          bytes([9, 6, 2]) + b"xy" + odd)
    write("fuzz_profile_file", "no_final_line_end", bytes([1, 7, 4, 1]) + b"1" +
          sjis("[New]\nlast=line"))


def main():
    post_seeds()
    pri_seeds()
    token_seeds()
    call_seeds()
    profile_seeds()


if __name__ == "__main__":
    main()
