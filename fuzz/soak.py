#!/usr/bin/env python3
"""Random jobs through quillox-cli, from several worker processes at once.

Each run of the program gets 1 to 8 random files (post and pri inputs, now
and then a wrong extension or a Japanese file name) and 0 to 4 random --set
values, some of which the settings check refuses; a few runs are filters
(--post - or --pri -) on standard input. Every run is checked:
its exit status is 0, 1 or 2 (never a signal, never more), it ends within
the time limit, its standard error shows no sanitizer report, its peak
memory (ru_maxrss of the child) stays under the limit, and a run of one
post file leaves the files its status promises (0: output and no error
file; 1: output and an error file). Some runs of one file meet a failing
disk: an input whose every read fails must end with status 2.
fuzz/soak.sh runs this; see there.
"""
import argparse
import multiprocessing
import os
import random
import shutil
import subprocess
import sys
import tempfile
import threading
import time


def sjis(text):
    return text.encode("cp932")


WORDS = [sjis(w) for w in ["これは", "段落です。", "「引用」", "（括弧）", "、", "。", "」", "「",
                           "全角　空白", "ソ表示", "半角ｶﾅ", "日本語の文章を折り返します", "ー"]]
WORDS += [w.encode() for w in ["The", "quick", "brown", "fox,", "e.g.", "1,000.5", "@", "(", ")",
                               '"', "'", ","]]
DIRECTIVES = [d.encode() for d in [
    "@nop", "@n", "@nc", "@i+", "@i-", "@sep", "@~", "@~2", "@~-1", "@sep(=,Title,c,30)",
    '@sep(*,"a, b",t,20)', "@sep(ab,t,x,y,z)", "@sep(-,x,c,-5)", "@setv(rp,40)", "@setv(rp,org)",
    "@setv(rp,-3)", "@setv(tabs,0)", "@setv(tabs,-8)", '@setv(refs,"> ")', "@setv(refs,)",
    "@setv(width,1)", "@setv(rp)", "@incl(A.MPP)", "@incn(B.TXT)", "@incl(SUB)", "@incn(SUB)",
    "@incl(MISSING.MPP)", "@incl(SUB\\C.MPP)", "@incn(F0.TXT)", "@incn(F1.ERR)", "@incl(F2.MPP)",
    "@incl(", "@incn()"]] + [sjis("@incn(日本.TXT)")]
HUGE_DIRECTIVES = [b"@setv(inds,100000)", b"@~99999", b"@sep(-,x,b,2147483647)"]

NUMBER_KEYS = ["Return1", "ReturnRimA", "ReturnRimM", "TabExpandSpace", "IndentSpace"]
EXTREMES = ["0", "-1", "2147483647", "-2147483648", "65536", "1048576", "2147483648", "x", "",
            " 5", "5 ", "+7"]
TEXT_VALUES = {
    "Refer": [">", "> ", "＞", "|", ""],
    "LineHeaderBoundary": ["、。」）", "", " ", ")", "ー"],
    "LineFooterBoundary": ["「（", "", "(", " "],
    "PriFileInExt": [".TXT", "TXT", ".txt", ".MPP", ".ABCDE", ""],
    "PostFileInExt": [".MPP", "mpp", ".TXT", ".MPPX"],
    "PostFileOutExt": [".TXT", ".OUT", ".ERR"],
    "ErrorFileOutExt": [".ERR", ".TXT", ".E"],
    "TagJump": ["1", "0"],
}


def line(rng, kind):
    if kind == "raw":
        return bytes(rng.randrange(256) for _ in range(rng.randrange(60)))
    if kind != "long" and rng.random() < 0.3:
        table = DIRECTIVES + (HUGE_DIRECTIVES if kind == "extreme" else [])
        return rng.choice(table)
    n = rng.randrange(1000, 3000) if kind == "long" else rng.randrange(8 if kind == "extreme" else 25)
    out = bytearray()
    for _ in range(n):
        if out and rng.random() < 0.4:
            out += b"\t" if rng.random() < 0.1 else b" "
        out += rng.choice(WORDS)
    return bytes(out)


def text_file(rng, kind):
    lines = rng.randrange({"extreme": 8, "long": 4}.get(kind, 30))
    out = b"".join(line(rng, kind) + (b"\r\n" if rng.random() < 0.9 else b"\n")
                   for _ in range(lines))
    if rng.random() < 0.3:
        out += line(rng, kind)
    return out


def settings(rng, kind):
    sets = []
    for _ in range(rng.randrange(5)):
        key = rng.choice(NUMBER_KEYS + list(TEXT_VALUES))
        if key in NUMBER_KEYS:
            if kind == "extreme":
                value = rng.choice(EXTREMES + [str(rng.randrange(-10, 100))])
            else:
                value = str({"Return1": rng.randrange(20, 80), "TabExpandSpace": rng.randrange(1, 9)}
                            .get(key, rng.randrange(0, 20)))
        else:
            # Mostly a value the settings check accepts (the first), so that
            # most runs format something.
            values = TEXT_VALUES[key]
            value = values[0] if rng.random() < 0.8 else rng.choice(values)
        sets += ["--set", key + "=" + value]
    return sets


def run_one(cli, args, cwd, timeout, stdin=None):
    """Runs the program; returns (exit status or -signal, max RSS in KiB, stderr, timed out)."""
    proc = subprocess.Popen([cli] + args, cwd=cwd,
                            stdin=stdin if stdin is not None else subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    timed_out = []

    def kill():
        timed_out.append(True)
        proc.kill()

    timer = threading.Timer(timeout, kill)
    timer.start()
    err = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    timer.cancel()
    proc.returncode = 0  # reaped here; keeps Popen from waiting again
    code = -os.WTERMSIG(status) if os.WIFSIGNALED(status) else os.WEXITSTATUS(status)
    return code, usage.ru_maxrss, err, bool(timed_out)


def worker(task):
    index, jobs, seed, cli, ini, timeout, rss_limit = task
    rng = random.Random(seed * 1000 + index)
    work = tempfile.mkdtemp(prefix="quillox-cli-soak-")
    os.mkdir(os.path.join(work, "SUB"))
    shutil.copy(ini, os.path.join(work, "QUILLOX.INI"))
    stats = {"runs": 0, "jobs": 0, "exit": [0, 0, 0], "max_rss": 0, "checked": 0, "trouble": 0,
             "failures": []}

    def fail(what, args):
        if len(stats["failures"]) < 10:
            stats["failures"].append("%s: quillox-cli %s (in %s)" % (what, " ".join(args), work))

    while stats["jobs"] < jobs:
        kind = rng.choice(["normal"] * 6 + ["long", "extreme", "extreme", "raw"])
        for name, ext in (("A", ".MPP"), ("B", ".TXT")):
            with open(os.path.join(work, name + ext), "wb") as f:
                f.write(text_file(rng, kind))
        with open(os.path.join(work, "SUB", "C.MPP"), "wb") as f:
            f.write(text_file(rng, kind))
        with open(os.path.join(work, "日本.TXT"), "wb") as f:
            f.write(text_file(rng, kind))
        files = []
        # Stems differ within a run, so that one job's output is not
        # another job's input.
        count = min(rng.randrange(1, 9), jobs - stats["jobs"])
        for stem in rng.sample(["F0", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "日本語"], count):
            ext = rng.choice([".MPP"] * 12 + [".TXT"] * 6 + [".mpp", ".DOC"])
            name = stem + ext
            for out in (".TXT", ".OUT", ".ERR"):
                path = os.path.join(work, stem + out)
                if os.path.lexists(path) and stem + out != name:
                    os.remove(path)
            with open(os.path.join(work, name), "wb") as f:
                f.write(text_file(rng, kind))
            files.append(name)
        # Now and then a run of one file meets a failing disk: an output
        # that is /dev/full (every write fails) or an input that is
        # /proc/self/mem (every read fails). Only then: other jobs of a run
        # include each other's files, and /dev/full reads without end.
        trouble = None
        if len(files) == 1 and rng.random() < 0.1:
            name = files[0]
            trouble = rng.choice(["output", "input"])
            if trouble == "output":
                out = name[:-4] + (".TXT" if name.upper().endswith(".MPP") else ".OUT")
                link, target = os.path.join(work, out), "/dev/full"
            else:
                link, target = os.path.join(work, name), "/proc/self/mem"
            if os.path.lexists(link):
                os.remove(link)
            os.symlink(target, link)
        args = ["--ini", "QUILLOX.INI"] + settings(rng, kind) + files
        stdin = None
        if trouble is None and rng.random() < 0.05:
            # A filter run: the first file on standard input instead.
            args = args[:-len(files)] + [rng.choice(["--post", "--pri"]), "-"]
            stdin = open(os.path.join(work, files[0]), "rb")
            files = files[:1]
        code, rss, err, timed_out = run_one(cli, args, work, timeout, stdin)
        if stdin is not None:
            stdin.close()
        if trouble is not None:
            os.remove(link)
            stats["trouble"] += 1
            if trouble == "input" and code != 2 and not timed_out:
                fail("exit %d after every read failed" % code, args)
        stats["runs"] += 1
        stats["jobs"] += len(files)
        if rss > stats["max_rss"]:
            stats["max_rss"] = rss
            stats["max_rss_run"] = "quillox-cli %s (%s)" % (" ".join(args), kind)
        if timed_out:
            fail("no end within %d s" % timeout, args)
        elif code < 0:
            fail("killed by signal %d" % -code, args)
        elif code > 2:
            fail("exit status %d" % code, args)
        else:
            stats["exit"][code] += 1
        if b"Sanitizer" in err or b"runtime error" in err:
            fail("sanitizer report: " + err.decode(errors="replace")[:300], args)
        if rss > rss_limit:
            fail("peak RSS %d KiB" % rss, args)
        single_post = len(files) == 1 and files[0].endswith(".MPP") and stdin is None
        settings_given = any(a.startswith("PostFile") or a.startswith("ErrorFile")
                             for a in args)
        if single_post and code in (0, 1) and not settings_given and trouble is None:
            stats["checked"] += 1
            stem = files[0][:-4]
            has_out = os.path.exists(os.path.join(work, stem + ".TXT"))
            has_err = os.path.exists(os.path.join(work, stem + ".ERR"))
            if not has_out or has_err != (code == 1):
                fail("exit %d with output %s, error file %s" % (code, has_out, has_err), args)
    if not stats["failures"]:
        shutil.rmtree(work, ignore_errors=True)
    return stats


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--cli", required=True)
    parser.add_argument("--ini", required=True)
    parser.add_argument("--jobs", type=int, default=100000, help="files formatted in all")
    parser.add_argument("--workers", type=int, default=os.cpu_count())
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--timeout", type=int, default=60, help="seconds one run may take")
    parser.add_argument("--rss-limit", type=int, default=256 * 1024, help="KiB one run may use")
    args = parser.parse_args()

    # The workers share the files to format.
    per_worker = [args.jobs // args.workers + (1 if i < args.jobs % args.workers else 0)
                  for i in range(args.workers)]
    tasks = [(i, n, args.seed, os.path.abspath(args.cli), os.path.abspath(args.ini),
              args.timeout, args.rss_limit) for i, n in enumerate(per_worker) if n > 0]
    start = time.time()
    with multiprocessing.Pool(len(tasks)) as pool:
        results = pool.map(worker, tasks)
    elapsed = time.time() - start
    total = {"runs": sum(r["runs"] for r in results), "jobs": sum(r["jobs"] for r in results),
             "exit": [sum(r["exit"][i] for r in results) for i in range(3)],
             "max_rss": max(r["max_rss"] for r in results),
             "checked": sum(r["checked"] for r in results),
             "trouble": sum(r["trouble"] for r in results)}
    failures = [f for r in results for f in r["failures"]]
    biggest = max(results, key=lambda r: r["max_rss"])
    print("soak: %d jobs in %d runs of quillox-cli, %d workers, %.0f s (seed %d)"
          % (total["jobs"], total["runs"], len(tasks), elapsed, args.seed))
    print("soak: exit status 0: %d, 1: %d, 2: %d; peak RSS of one run %d KiB; %d single-file"
          " runs checked against their files; %d runs on a failing disk"
          % (total["exit"][0], total["exit"][1], total["exit"][2], total["max_rss"],
             total["checked"], total["trouble"]))
    print("soak: the run with the peak RSS: " + biggest.get("max_rss_run", "-"))
    for f in failures:
        print("soak: FAILED " + f)
    print("soak: %d failed runs" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
