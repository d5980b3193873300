#!/usr/bin/env bash
# Speed and memory benchmark of quillox-cli on Japanese prose.
#
# Builds (once, then cached in bench/data/) a Shift_JIS corpus from the
# Japanese manual pages of the system, times the post run and the pri run
# of quillox-cli next to fold, fmt and nkf on the same 40 MB input, and
# measures the post run's peak memory on a 40 MB and a 400 MB input. It is a
# measurement: it exits 0 whether or not the figures reach their goals, and
# non-zero only when something could not be run. See bench/README.md.
set -euo pipefail
shopt -s inherit_errexit

BENCH_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO_DIR=$(dirname "$BENCH_DIR")
DATA_DIR=$BENCH_DIR/data
OUT_DIR=$BENCH_DIR/out

CLI=${QUILLOX_CLI:-$REPO_DIR/build/bin/quillox-cli}
RUNS=3
REBUILD=0
PROFILE=0
KEEP_OUTPUT=0

# Sizes in MB (10^6 bytes). The corpus is made of whole copies of the
# rendered pages, so each file ends up a little larger than its target.
PROSE_MB=${QUILLOX_BENCH_PROSE_MB:-40}
BIG_MB=${QUILLOX_BENCH_BIG_MB:-400}
MAIL_MB=${QUILLOX_BENCH_MAIL_MB:-40}
PROFILE_SLICE_BYTES=2000000

# Wrap column and the page width the manual pages are rendered at.
WRAP=71
MAN_WIDTH=100
# Bump when the way the corpus is made changes, so cached files are rebuilt.
CORPUS_VERSION=1

# The line-break lists of the settings (JLREQ), in UTF-8; converted to CP932
# when the settings file is written.
# The curly quotes in the lists are meant.
# shellcheck disable=SC1112
LINE_HEAD_PROHIBITED='’”）〕］｝〉》」』】〟‐〜！？・：；。．、，ヽヾゝゞ々ーぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮヵヶ)]}!?:;.,｣･｡､ｰｧｨｩｪｫｬｭｮｯ'
# shellcheck disable=SC1112
LINE_END_PROHIBITED='‘“（〔［｛〈《「『【〝([{｢'

usage() {
  cat <<EOF
Usage: bench/run.sh [options]

Times quillox-cli (post and pri runs) next to fold -w $WRAP, fmt -w $WRAP and
nkf -S -s -f35 on a ${PROSE_MB} MB Shift_JIS corpus, and compares the peak
memory of the post run on ${PROSE_MB} MB and ${BIG_MB} MB inputs.

Options:
  --cli PATH     quillox-cli to measure (default: \$QUILLOX_CLI, else
                 build/bin/quillox-cli under the repository)
  --rebuild      make the corpus in bench/data/ again even if it is cached
  --runs N       timed runs per tool; the best counts (default: $RUNS); the
                 layout options run in rounds (at least 5), and the median
                 of the rounds counts
  --profile      also run the post run under callgrind on a 2 MB slice and
                 print the functions that cost most, then count the
                 instructions of the layout options on the whole corpora
                 (needs valgrind)
  --keep-output  keep the outputs of the ${BIG_MB} MB run in bench/out/
  -h, --help     this text

Environment: QUILLOX_CLI, and QUILLOX_BENCH_PROSE_MB, QUILLOX_BENCH_BIG_MB,
QUILLOX_BENCH_MAIL_MB to change the corpus sizes (for a quick trial run).
EOF
}

die() {
  echo "bench/run.sh: $*" >&2
  exit 2
}

note() { echo "== $*"; }

while (($# > 0)); do
  case $1 in
    --cli) (($# >= 2)) || die "--cli needs a path"; CLI=$2; shift 2 ;;
    --cli=*) CLI=${1#--cli=}; shift ;;
    --rebuild) REBUILD=1; shift ;;
    --runs) (($# >= 2)) || die "--runs needs a number"; RUNS=$2; shift 2 ;;
    --runs=*) RUNS=${1#--runs=}; shift ;;
    --profile) PROFILE=1; shift ;;
    --keep-output) KEEP_OUTPUT=1; shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
[[ $RUNS =~ ^[1-9][0-9]*$ ]] || die "--runs needs a positive number, not '$RUNS'"
for size in "$PROSE_MB" "$BIG_MB" "$MAIL_MB"; do
  [[ $size =~ ^[1-9][0-9]*$ ]] || die "corpus sizes must be positive numbers of MB"
done

# --- Tools -----------------------------------------------------------------

# Debian packages of the tools used here, installed only when missing and
# only by root; anyone else is told what to install.
ensure_packages() {
  local missing=()
  command -v man >/dev/null || missing+=(man-db)
  command -v groff >/dev/null || missing+=(groff-base)
  command -v col >/dev/null || missing+=(bsdextrautils)
  command -v nkf >/dev/null || missing+=(nkf)
  [[ -x /usr/bin/time ]] || missing+=(time)
  command -v iconv >/dev/null || missing+=(libc-bin)
  command -v perl >/dev/null || missing+=(perl-base)
  { command -v fold && command -v fmt; } >/dev/null || missing+=(coreutils)
  compgen -G '/usr/share/man/ja/man1/*' >/dev/null || missing+=(manpages-ja)
  if ((PROFILE)); then
    { command -v valgrind && command -v callgrind_annotate; } >/dev/null || missing+=(valgrind)
  fi
  ((${#missing[@]} == 0)) && return 0
  if [[ $(id -u) != 0 ]]; then
    echo "bench/run.sh: missing packages; install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    exit 2
  fi
  note "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  if ! apt-get install -y --no-install-recommends "${missing[@]}"; then
    apt-get update
    apt-get install -y --no-install-recommends "${missing[@]}"
  fi
  # The Debian image may exclude manual pages from installation (dpkg
  # path-exclude); the corpus cannot be made without them.
  compgen -G '/usr/share/man/ja/man1/*' >/dev/null ||
    die "manpages-ja is installed but /usr/share/man/ja is empty (check /etc/dpkg/dpkg.cfg.d for path-exclude rules)"
}

check_cli() {
  if [[ $CLI != */* ]] && command -v -- "$CLI" >/dev/null; then CLI=$(command -v -- "$CLI"); fi
  if [[ ! -x $CLI || -d $CLI ]]; then
    echo "bench/run.sh: no quillox-cli at $CLI; build it with" >&2
    echo "  cmake -S $REPO_DIR -B $REPO_DIR/build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLOX_BUILD_TESTS=OFF" >&2
    echo "  ninja -C $REPO_DIR/build quillox-cli" >&2
    echo "or name another one with --cli PATH or QUILLOX_CLI." >&2
    exit 2
  fi
  CLI=$(cd "$(dirname "$CLI")" && pwd)/$(basename "$CLI")
}

# --- Corpus ----------------------------------------------------------------

# Renders one manual page to plain UTF-8 text: man-db with groff's Japanese
# macros (-mja: the line-break classes of kana and kanji), overstrikes
# removed and tabs expanded by col, the running header and footer dropped.
# Pages that only point at another page (.so) are skipped.
render_page() {
  local page=$1 out=$2
  if zcat -f -- "$page" | grep -v '^\.\\"' | head -n 1 | grep -q '^\.so '; then
    : >"$out"
    return 0
  fi
  MANROFFOPT=-mja MANWIDTH=$MAN_WIDTH MANPAGER=cat PAGER=cat LC_ALL=C.UTF-8 \
    man -l -- "$page" 2>/dev/null | LC_ALL=C.UTF-8 col -bx | sed '1d;$d' >"$out" || : >"$out"
}
export -f render_page
export MAN_WIDTH

# Joins the lines of each paragraph (lines between blank lines) into one line
# and puts one blank line between paragraphs. Where a line break falls
# between two Japanese characters the lines join without a blank, otherwise
# with one; runs of blanks become one blank, and a blank that groff left
# between two Japanese characters (it turns every source line end into a word
# space) is removed. A line that starts in the first column is a section
# heading of the page and stays a paragraph of its own. A paragraph that is
# a single "@" word is dropped, since the post run would take it for a
# directive.
join_paragraphs() {
  perl -CSD -ne '
    BEGIN { $para = ""; $first = 1; }
    sub flush {
      return if $para eq "";
      $para =~ s/(?<=[^\x00-\x7f]) (?=[^\x00-\x7f])//g;
      if ($para !~ /^@\S*$/) {
        print "\n" unless $first;
        print "$para\n";
        $first = 0;
      }
      $para = "";
    }
    chomp;
    my $heading = /^\S/;
    s/[ \t\r]+/ /g; s/^ //; s/ $//;
    if ($_ eq "") { flush(); next; }
    if ($heading) { flush(); $para = $_; flush(); next; }
    if ($para eq "") { $para = $_; }
    elsif ($para =~ /[^\x00-\x7f]$/ && /^[^\x00-\x7f]/) { $para .= $_; }
    else { $para .= " $_"; }
    END { flush(); }
  '
}

# Folds the joined paragraphs into mail lines of at most 70 columns (two
# columns for a double-byte character, one for ASCII and half-width kana),
# breaking an ASCII word at its last blank when there is one, and puts
# quotation marks in front of varied paragraphs: unquoted, ">", "> ", ">> "
# and "> > " (the last one counts as one quotation level for the reference
# string ">", since the second mark follows a blank).
make_mail() {
  perl -CSD -ne '
    BEGIN {
      @prefix = ("", "> ", "> > ", "", ">", ">> ", "> ", "", "> > ", "> ");
      $n = 0; $prev_quoted = 0;
    }
    sub width { my $c = shift; return ($c =~ /[\x00-\x7f\x{ff61}-\x{ff9f}]/) ? 1 : 2; }
    chomp;
    next if $_ eq "";
    my $p = $prefix[$n % @prefix]; $n++;
    my $quoted = $p ne "";
    print(($quoted && $prev_quoted) ? ">\n" : "\n") if $n > 1;
    $prev_quoted = $quoted;
    my @lines; my $line = ""; my $w = 0;
    for my $c (split //) {
      my $cw = width($c);
      if ($w + $cw > 70) {
        my $cut = rindex($line, " ");
        if ($c =~ /[!-~]/ && $line =~ /[!-~]$/ && $cut > 0) {
          push @lines, substr($line, 0, $cut);
          $line = substr($line, $cut + 1);
        } else {
          push @lines, $line; $line = "";
        }
        $line =~ s/^ //;
        $w = 0; $w += width($_) for split //, $line;
        next if $c eq " " && $line eq "";
      }
      $line .= $c; $w += $cw;
    }
    push @lines, $line if $line ne "";
    s/ +$// for @lines;
    print "$p$_\n" for @lines;
  '
}

# Writes `count` copies of `src` to `dst`.
repeat_file() {
  local src=$1 dst=$2 count=$3 i
  for ((i = 0; i < count; i++)); do cat -- "$src"; done >"$dst.tmp"
  mv -- "$dst.tmp" "$dst"
}

copies_for() {  # copies_for FILE MB: whole copies of FILE to reach MB
  local size
  size=$(stat -c %s -- "$1")
  echo $(((${2} * 1000000 + size - 1) / size))
}

# Lists the characters of a UTF-8 file that iconv cannot put into CP932 and
# that `iconv -c` therefore drops, with how often each occurs.
report_dropped() {
  local utf8=$1 chars
  chars=$(mktemp)
  perl -CSD -ne 'for (split //) { $n{$_}++ if /[^\x00-\x7f]/ } END { print "$_\t$n{$_}\n" for sort keys %n }' \
    "$utf8" >"$chars"
  # One character a line: a line that comes out empty held a character
  # that CP932 lacks.
  cut -f1 "$chars" | iconv -c -f UTF-8 -t CP932 | LC_ALL=C awk '{ print length($0) }' |
    paste - "$chars" | LC_ALL=C awk -F'\t' '
      $1 == 0 { n++; total += $3; if (n <= 24) list = list " " $2 "(" $3 ")" }
      END {
        if (!n) { print "   iconv -c dropped no character"; exit }
        printf "   iconv -c dropped %d characters not in CP932, %d times in all:\n    %s%s\n",
               n, total, list, (n > 24) ? " ..." : ""
      }'
  rm -f -- "$chars"
}

build_corpus() {
  mkdir -p "$DATA_DIR"
  local stamp="version=$CORPUS_VERSION width=$MAN_WIDTH prose=$PROSE_MB big=$BIG_MB mail=$MAIL_MB"
  if ((!REBUILD)) && [[ -f $DATA_DIR/corpus.stamp && $(cat "$DATA_DIR/corpus.stamp") == "$stamp" ]] &&
    [[ -s $DATA_DIR/prose.mpp && -s $DATA_DIR/big.mpp && -s $DATA_DIR/mail.txt ]]; then
    note "corpus: cached in bench/data/ (--rebuild to make it again)"
    return 0
  fi
  rm -f -- "$DATA_DIR/corpus.stamp"

  local pages=() tmp
  mapfile -t pages < <(find /usr/share/man/ja -type f | LC_ALL=C sort)
  note "corpus: rendering ${#pages[@]} Japanese manual pages (man -l, col -bx)"
  tmp=$(mktemp -d "$DATA_DIR/render.XXXXXX")
  local i
  # Pairs of page and output file, rendered in parallel; the numbered
  # outputs keep the pages in order. ($1 and $2 belong to the inner bash.)
  # shellcheck disable=SC2016
  for i in "${!pages[@]}"; do printf '%s\0%s/%05d.txt\0' "${pages[$i]}" "$tmp" "$i"; done |
    xargs -0 -P "$(nproc)" -n 64 bash -c 'while (($# >= 2)); do render_page "$1" "$2"; shift 2; done' _
  # Pages are kept apart by a blank line, so no paragraph runs over two.
  local f
  for f in "$tmp"/*.txt; do cat -- "$f"; echo; done | join_paragraphs >"$DATA_DIR/manpages.utf8"
  rm -rf -- "$tmp"

  iconv -c -f UTF-8 -t CP932 "$DATA_DIR/manpages.utf8" >"$DATA_DIR/manpages.sjis" || true
  make_mail <"$DATA_DIR/manpages.utf8" >"$DATA_DIR/mail.utf8"
  iconv -c -f UTF-8 -t CP932 "$DATA_DIR/mail.utf8" >"$DATA_DIR/mail.sjis" || true
  local paras
  paras=$(grep -c . "$DATA_DIR/manpages.utf8" || true)
  printf '   %d paragraphs, %d bytes of Shift_JIS text per copy\n' "$paras" "$(stat -c %s "$DATA_DIR/manpages.sjis")"
  report_dropped "$DATA_DIR/manpages.utf8"

  local n
  n=$(copies_for "$DATA_DIR/manpages.sjis" "$PROSE_MB")
  repeat_file "$DATA_DIR/manpages.sjis" "$DATA_DIR/prose.mpp" "$n"
  n=$(copies_for "$DATA_DIR/manpages.sjis" "$BIG_MB")
  repeat_file "$DATA_DIR/manpages.sjis" "$DATA_DIR/big.mpp" "$n"
  n=$(copies_for "$DATA_DIR/mail.sjis" "$MAIL_MB")
  repeat_file "$DATA_DIR/mail.sjis" "$DATA_DIR/mail.txt" "$n"
  echo "$stamp" >"$DATA_DIR/corpus.stamp"
}

# --- Settings --------------------------------------------------------------

# Converts a UTF-8 list character by character into CP932, so that a
# character iconv cannot map is left out and named instead of silently lost.
to_cp932_list() {
  local list=$1 dst=$2 ch dropped=()
  : >"$dst"
  while IFS= read -r ch; do
    if ! printf '%s' "$ch" | iconv -f UTF-8 -t CP932 >>"$dst" 2>/dev/null; then
      dropped+=("$ch")
    fi
  done < <(printf '%s' "$list" | perl -CSD -ne 'print "$_\n" for split //')
  if ((${#dropped[@]})); then
    echo "   not in CP932, left out of the list: ${dropped[*]}"
  fi
}

write_settings() {
  local ini=$OUT_DIR/bench.ini head=$OUT_DIR/.head.sjis foot=$OUT_DIR/.foot.sjis
  note "settings: $ini (CP932)"
  to_cp932_list "$LINE_HEAD_PROHIBITED" "$head"
  to_cp932_list "$LINE_END_PROHIBITED" "$foot"
  # The wave dash and its look-alikes: glibc's CP932 puts U+301C and U+FF5E
  # on the same code, so the list loses nothing.
  local ch codes=""
  for ch in 〜 ～ － −; do
    codes+=" $ch$(printf '%s' "$ch" | perl -CSD -ne 'printf "(U+%04X)", ord')->"
    codes+=$(printf '%s' "$ch" | iconv -f UTF-8 -t CP932 2>/dev/null | od -An -tx1 | tr -d ' \n' || true)
  done
  echo "   iconv CP932:$codes"
  {
    printf '[File]\r\nPriFileInExt=.TXT\r\nPriFileOutExt=.OUT\r\nPostFileInExt=.MPP\r\n'
    printf 'PostFileOutExt=.TXT\r\nErrorFileOutExt=.ERR\r\n'
    printf '[Position]\r\nReturn1=%d\r\nReturnRimA=10\r\nReturnRimM=20\r\n' "$WRAP"
    printf '[Count]\r\nTabExpandSpace=4\r\nIndentSpace=4\r\n'
    printf '[Strings]\r\nRefer=>\r\nLineHeaderBoundary='
    cat -- "$head"
    printf '\r\nLineFooterBoundary='
    cat -- "$foot"
    printf '\r\n[Other]\r\nEndToExit=0\r\nTagJump=0\r\n'
  } >"$ini"
  rm -f -- "$head" "$foot"
}

# The corpus and the settings converted to UTF-8, for the UTF-8 post run.
# Ambiguous-width characters count two columns, so the layout is the one of
# the Shift_JIS run. Made again whenever the Shift_JIS corpus is newer.
write_utf8_corpus() {
  local f
  for f in prose big; do
    if [[ ! -f $DATA_DIR/$f.utf8.mpp || $DATA_DIR/$f.mpp -nt $DATA_DIR/$f.utf8.mpp ]]; then
      iconv -f CP932 -t UTF-8 "$DATA_DIR/$f.mpp" >"$DATA_DIR/$f.utf8.mpp.tmp" ||
        die "iconv could not convert bench/data/$f.mpp to UTF-8"
      mv -f -- "$DATA_DIR/$f.utf8.mpp.tmp" "$DATA_DIR/$f.utf8.mpp"
    fi
    ln -f -- "$DATA_DIR/$f.utf8.mpp" "$OUT_DIR/$f.utf8.mpp" 2>/dev/null ||
      cp -f -- "$DATA_DIR/$f.utf8.mpp" "$OUT_DIR/$f.utf8.mpp"
  done
  iconv -f CP932 -t UTF-8 "$OUT_DIR/bench.ini" |
    awk 'NR == 1 { print; print "Encoding=UTF-8\r"; print "AmbiguousWidth=2\r"; next } { print }' \
      >"$OUT_DIR/bench-utf8.ini"
}

# --- Runs ------------------------------------------------------------------

# quillox-cli writes its outputs next to its input, so it runs inside
# bench/out/ on a link to the corpus file, named without a directory (the
# job's directory and name have fixed short capacities).
run_cli() {  # run_cli NAME [INI]: one job; exit 1 (lines reported) is expected
  local rc=0 ini=${2:-bench.ini}
  (cd "$OUT_DIR" && LC_ALL=C.UTF-8 "$CLI" --ini "$OUT_DIR/$ini" "$1" 2>"$OUT_DIR/$1.stderr") || rc=$?
  if ((rc > 1)); then
    echo "bench/run.sh: quillox-cli $1 failed with exit status $rc:" >&2
    tail -n 5 "$OUT_DIR/$1.stderr" >&2
    exit 2
  fi
}

run_post() { run_cli prose.mpp; }
run_post_options() { run_cli prose.mpp bench-options.ini; }
run_pri_options() { run_cli mail.txt bench-options.ini; }
run_post_utf8() { run_cli prose.utf8.mpp bench-utf8.ini; }
run_pri() { run_cli mail.txt; }
# The post run as an editor's filter: from a pipe to a pipe, so that the
# input is kept and the output held back until the run has succeeded.
run_post_filter() {
  local rc=0
  (cd "$OUT_DIR" && cat prose.mpp | LC_ALL=C.UTF-8 "$CLI" --ini "$OUT_DIR/bench.ini" --post - \
    2>"$OUT_DIR/filter.stderr" | cat >"$OUT_DIR/filter.out") || rc=$?
  ((rc <= 1)) || die "quillox-cli --post - failed with exit status $rc (see bench/out/filter.stderr)"
}
run_fold() { LC_ALL=C fold -w "$WRAP" <"$OUT_DIR/prose.mpp" >"$OUT_DIR/fold.out"; }
run_fmt() { LC_ALL=C fmt -w "$WRAP" <"$OUT_DIR/prose.mpp" >"$OUT_DIR/fmt.out"; }
run_nkf() { nkf -S -s -f35 <"$OUT_DIR/prose.mpp" >"$OUT_DIR/nkf.out"; }

# Best wall-clock time of RUNS runs of a function, in seconds.
best_of() {
  local fn=$1 best="" i start end t
  for ((i = 0; i < RUNS; i++)); do
    start=$EPOCHREALTIME
    "$fn"
    end=$EPOCHREALTIME
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')
    if [[ -z $best ]] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  echo "$best"
}

peak_rss_kib() {  # peak_rss_kib NAME [INI]: max RSS of one post job, in KiB
  local rc=0 ini=${2:-bench.ini}
  (cd "$OUT_DIR" && LC_ALL=C.UTF-8 /usr/bin/time -f %M -o "$OUT_DIR/$1.rss" \
    "$CLI" --ini "$OUT_DIR/$ini" "$1" 2>"$OUT_DIR/$1.stderr") || rc=$?
  ((rc <= 1)) || die "quillox-cli $1 failed with exit status $rc (see bench/out/$1.stderr)"
  tail -n 1 "$OUT_DIR/$1.rss"
}

mb_per_s() { awk -v b="$1" -v t="$2" 'BEGIN { printf "%.1f", b / 1e6 / t }'; }
verdict() { awk -v v="$1" -v g="$2" 'BEGIN { print (v >= g) ? "met" : "NOT met" }'; }

measure_speed() {
  local prose_bytes mail_bytes
  prose_bytes=$(stat -c %s "$OUT_DIR/prose.mpp")
  mail_bytes=$(stat -c %s "$OUT_DIR/mail.txt")
  # Read both inputs once so that every tool finds them in the page cache.
  cat "$OUT_DIR/prose.mpp" "$OUT_DIR/mail.txt" >/dev/null

  note "speed: best of $RUNS wall-clock runs, 1 MB = 10^6 bytes"
  local t_post t_utf8 t_pri t_fold t_fmt t_nkf t_filter
  t_post=$(best_of run_post)
  t_filter=$(best_of run_post_filter)
  t_utf8=$(best_of run_post_utf8)
  t_pri=$(best_of run_pri)
  t_fold=$(best_of run_fold)
  t_fmt=$(best_of run_fmt)
  t_nkf=$(best_of run_nkf)

  local s_post s_pri s_fold s_fmt s_nkf
  s_post=$(mb_per_s "$prose_bytes" "$t_post")
  s_pri=$(mb_per_s "$mail_bytes" "$t_pri")
  s_fold=$(mb_per_s "$prose_bytes" "$t_fold")
  s_fmt=$(mb_per_s "$prose_bytes" "$t_fmt")
  s_nkf=$(mb_per_s "$prose_bytes" "$t_nkf")
  ratio() { awk -v a="$s_post" -v b="$1" 'BEGIN { printf "%.2f", a / b }'; }

  printf '   input: bench/data/prose.mpp %.1f MB (post, fold, fmt, nkf), bench/data/mail.txt %.1f MB (pri)\n' \
    "$(awk -v b="$prose_bytes" 'BEGIN { print b / 1e6 }')" "$(awk -v b="$mail_bytes" 'BEGIN { print b / 1e6 }')"
  printf '\n   %-24s %9s %9s %10s   %s\n' tool seconds "MB/s" "post/tool" goal
  printf '   %-24s %9.3f %9s %10s   %s\n' "quillox-cli post" "$t_post" "$s_post" 1.00 ""
  local utf8_bytes s_utf8 slower
  utf8_bytes=$(stat -c %s "$OUT_DIR/prose.utf8.mpp")
  s_utf8=$(mb_per_s "$utf8_bytes" "$t_utf8")
  slower=$(awk -v u="$t_utf8" -v s="$t_post" 'BEGIN { printf "%.2f", u / s }')
  printf '   %-24s %9.3f %9s %10s   %s\n' "quillox-cli post UTF-8" "$t_utf8" "$s_utf8" \
    "$(ratio "$s_utf8")" "time <= 1.5x post: $(awk -v r="$slower" 'BEGIN { print (r <= 1.5) ? "met" : "NOT met" }') (${slower}x)"
  local s_filter filter_slower
  s_filter=$(mb_per_s "$prose_bytes" "$t_filter")
  filter_slower=$(awk -v f="$t_filter" -v s="$t_post" 'BEGIN { printf "%.2f", f / s }')
  printf '   %-24s %9.3f %9s %10s   %s\n' "quillox-cli --post - pipe" "$t_filter" "$s_filter" \
    "$(ratio "$s_filter")" "time <= 2x post: $(awk -v r="$filter_slower" 'BEGIN { print (r <= 2) ? "met" : "NOT met" }') (${filter_slower}x)"
  printf '   %-24s %9.3f %9s %10s   %s\n' "quillox-cli pri" "$t_pri" "$s_pri" "$(ratio "$s_pri")" \
    "pri >= 500 MB/s: $(verdict "$s_pri" 500)"
  printf '   %-24s %9.3f %9s %10s   %s\n' "fold -w $WRAP" "$t_fold" "$s_fold" "$(ratio "$s_fold")" \
    "post >= 1x fold: $(verdict "$(ratio "$s_fold")" 1)"
  printf '   %-24s %9.3f %9s %10s   %s\n' "fmt -w $WRAP" "$t_fmt" "$s_fmt" "$(ratio "$s_fmt")" \
    "post >= 3x fmt: $(verdict "$(ratio "$s_fmt")" 3)"
  printf '   %-24s %9.3f %9s %10s   %s\n' "nkf -S -s -f35" "$t_nkf" "$s_nkf" "$(ratio "$s_nkf")" \
    "post >= 6x nkf: $(verdict "$(ratio "$s_nkf")" 6)"
  echo

  local out_lines err_lines
  out_lines=$(wc -l <"$OUT_DIR/prose.TXT")
  err_lines=$(if [[ -f $OUT_DIR/prose.ERR ]]; then wc -l <"$OUT_DIR/prose.ERR"; else echo 0; fi)
  printf '   post run: %d input lines, %d output lines, %d reported lines (bench/out/prose.ERR)\n' \
    "$(wc -l <"$OUT_DIR/prose.mpp")" "$out_lines" "$err_lines"
  # The UTF-8 run lays out the converted corpus exactly as the Shift_JIS
  # run lays out the original (ambiguous characters two columns wide).
  if cmp -s <(iconv -f CP932 -t UTF-8 "$OUT_DIR/prose.TXT") "$OUT_DIR/prose.utf8.TXT" &&
    cmp -s <(if [[ -f $OUT_DIR/prose.ERR ]]; then iconv -f CP932 -t UTF-8 "$OUT_DIR/prose.ERR" | sed 's/^prose\.mpp/prose.utf8.mpp/'; fi) \
      <(if [[ -f $OUT_DIR/prose.utf8.ERR ]]; then cat "$OUT_DIR/prose.utf8.ERR"; fi); then
    echo "   UTF-8 post run: output and error file are the UTF-8 forms of the Shift_JIS run's"
  else
    echo "   UTF-8 post run: output or error file DIFFER from the UTF-8 forms of the Shift_JIS run's"
  fi
}

measure_memory() {
  note "memory: peak resident set of the post run (/usr/bin/time -f %M), 1 MiB = 1024 KiB"
  local small big
  small=$(peak_rss_kib prose.mpp)
  big=$(peak_rss_kib big.mpp)
  local small8 big8
  small8=$(peak_rss_kib prose.utf8.mpp bench-utf8.ini)
  big8=$(peak_rss_kib big.utf8.mpp bench-utf8.ini)
  local diff
  diff=$(awk -v a="$small" -v b="$big" 'BEGIN { d = (b - a) / 1024; printf "%.2f", d < 0 ? -d : d }')
  printf '\n   %-28s %12s\n' input "peak MiB"
  printf '   %-28s %12.2f\n' "prose.mpp ($(awk -v b="$(stat -c %s "$OUT_DIR/prose.mpp")" 'BEGIN { printf "%.0f", b / 1e6 }') MB)" \
    "$(awk -v k="$small" 'BEGIN { print k / 1024 }')"
  printf '   %-28s %12.2f\n' "big.mpp ($(awk -v b="$(stat -c %s "$OUT_DIR/big.mpp")" 'BEGIN { printf "%.0f", b / 1e6 }') MB)" \
    "$(awk -v k="$big" 'BEGIN { print k / 1024 }')"
  printf '   %-28s %12s   %s\n' difference "$diff" \
    "goal <= 2 MiB: $(awk -v d="$diff" 'BEGIN { print (d <= 2) ? "met" : "NOT met" }')"
  local diff8
  diff8=$(awk -v a="$small8" -v b="$big8" 'BEGIN { d = (b - a) / 1024; printf "%.2f", d < 0 ? -d : d }')
  printf '   %-28s %12.2f\n' "prose.utf8.mpp (UTF-8)" "$(awk -v k="$small8" 'BEGIN { print k / 1024 }')"
  printf '   %-28s %12.2f\n' "big.utf8.mpp (UTF-8)" "$(awk -v k="$big8" 'BEGIN { print k / 1024 }')"
  printf '   %-28s %12s   %s\n\n' "difference (UTF-8)" "$diff8" \
    "goal <= 2 MiB: $(awk -v d="$diff8" 'BEGIN { print (d <= 2) ? "met" : "NOT met" }')"
  if ((!KEEP_OUTPUT)); then
    rm -f -- "$OUT_DIR/big.TXT" "$OUT_DIR/big.ERR" "$OUT_DIR/big.utf8.TXT" "$OUT_DIR/big.utf8.ERR"
  fi
}

# Processor seconds (user and system) that one run of a function keeps the
# programs it starts busy: unlike the wall clock, they do not grow while
# other work on the machine holds the processors.
# (`times` runs in this shell, not in a subshell, which would count none.)
time_of() {
  local before after
  times >"$OUT_DIR/.times"
  before=$(tail -n 1 "$OUT_DIR/.times")
  "$1"
  times >"$OUT_DIR/.times"
  after=$(tail -n 1 "$OUT_DIR/.times")
  awk -v b="$before" -v a="$after" '
    function secs(t,   m, s) { m = t; sub(/m.*/, "", m); s = t; sub(/^[0-9]+m/, "", s); sub(/s$/, "", s); return m * 60 + s }
    BEGIN { split(b, x, " "); split(a, y, " "); printf "%.6f", secs(y[1]) + secs(y[2]) - secs(x[1]) - secs(x[2]) }'
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# The mail-aware layout options, all four on, against the default: the post
# run of prose.mpp (KeepUrls, CleanBreaks, MailSafety=2 act there) and the
# pri run of mail.txt (Reflow), and both together, in processor seconds.
# The four jobs run one after another in each of at least five rounds (or
# --runs), so that a change of the machine's load falls on all of them
# alike; each ratio is the median of the rounds' ratios, "both" with the
# lowest and the highest.
measure_layout_options() {
  note "layout options: KeepUrls=1 CleanBreaks=1 Reflow=1 MailSafety=2 against the default"
  { cat -- "$OUT_DIR/bench.ini"; printf 'KeepUrls=1\r\nCleanBreaks=1\r\nReflow=1\r\nMailSafety=2\r\n'; } \
    >"$OUT_DIR/bench-options.ini"
  local rounds=$((RUNS < 5 ? 5 : RUNS)) i a b c d
  local -a post=() post_o=() pri=() pri_o=() r_post=() r_pri=() r_all=()
  for ((i = 0; i < rounds; i++)); do
    a=$(time_of run_post)
    b=$(time_of run_post_options)
    c=$(time_of run_pri)
    d=$(time_of run_pri_options)
    post+=("$a") post_o+=("$b") pri+=("$c") pri_o+=("$d")
    r_post+=("$(awk -v o="$b" -v p="$a" 'BEGIN { print o / p }')")
    r_pri+=("$(awk -v o="$d" -v p="$c" 'BEGIN { print o / p }')")
    r_all+=("$(awk -v a="$a" -v b="$b" -v c="$c" -v d="$d" 'BEGIN { print (b + d) / (a + c) }')")
  done
  local range
  range=$(printf '%s\n' "${r_all[@]}" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.2f-%.2f", lo, hi }')
  printf '\n   processor seconds (user + system), median of %d rounds\n' "$rounds"
  printf '   %-26s %10s %12s %8s\n' run "default s" "options s" ratio
  printf '   %-26s %10.3f %12.3f %8.2f\n' "post prose.mpp" "$(median "${post[@]}")" "$(median "${post_o[@]}")" \
    "$(median "${r_post[@]}")"
  printf '   %-26s %10.3f %12.3f %8.2f\n' "pri mail.txt" "$(median "${pri[@]}")" "$(median "${pri_o[@]}")" \
    "$(median "${r_pri[@]}")"
  # Timing on a loaded or virtual machine spreads by a tenth and more: the
  # goal is met or missed by the timing only when every round says so;
  # otherwise --profile's count of instructions settles it.
  local r verdict
  r=$(median "${r_all[@]}")
  verdict=$(printf '%s\n' "${r_all[@]}" | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 }
    END { print (hi <= 1.15) ? "met" : (lo > 1.15) ? "NOT met" : "not settled by timing here (see --profile)" }')
  printf '   %-26s %10s %12s %8.2f   %s\n\n' both "" "" "$r" "(rounds $range) goal <= 1.15x: $verdict"
}

# Where the post run spends its time: callgrind on the first 2 MB of the
# corpus (cut at a line end).
profile_post() {
  note "profile: callgrind of the post run on a $((PROFILE_SLICE_BYTES / 1000000)) MB slice"
  head -c "$PROFILE_SLICE_BYTES" "$OUT_DIR/prose.mpp" | sed '$d' >"$OUT_DIR/slice.mpp"
  local rc=0
  (cd "$OUT_DIR" && LC_ALL=C.UTF-8 valgrind --tool=callgrind --callgrind-out-file="$OUT_DIR/callgrind.out" \
    "$CLI" --ini "$OUT_DIR/bench.ini" slice.mpp 2>"$OUT_DIR/slice.stderr") || rc=$?
  ((rc <= 1)) || die "callgrind run failed with exit status $rc (see bench/out/slice.stderr)"
  callgrind_annotate --inclusive=no "$OUT_DIR/callgrind.out" >"$OUT_DIR/callgrind.txt"
  callgrind_annotate --inclusive=yes "$OUT_DIR/callgrind.out" >"$OUT_DIR/callgrind-inclusive.txt"
  # Cost per source line; it names lines only for a program built with -g
  # (e.g. -DCMAKE_CXX_FLAGS=-g on top of the Release build).
  callgrind_annotate --auto=yes "$OUT_DIR/callgrind.out" >"$OUT_DIR/callgrind-source.txt"
  echo "   self cost (bench/out/callgrind.txt; inclusive: callgrind-inclusive.txt;"
  echo "   per source line: callgrind-source.txt):"
  sed -n '/^Ir/,$p' "$OUT_DIR/callgrind.txt" | sed -n '1,25p' | cut -c1-160 | sed 's/^/   /'
}

# The layout options in instructions, which the machine's load does not
# move: callgrind program totals of the post run of prose.mpp and the pri
# run of mail.txt, the whole corpora (on a small slice the program's start,
# the same in every run, would make the options look cheaper than they
# are), with the default settings and with all four options, and the goal
# of at most 1.15 times the default.
profile_layout_options() {
  note "profile: instructions of the layout options (callgrind, the whole corpora)"
  local job ini in total
  declare -A count
  for job in post:bench post:bench-options pri:bench pri:bench-options; do
    ini=${job#*:}
    in=prose.mpp
    [[ ${job%%:*} == pri ]] && in=mail.txt
    local rc=0
    (cd "$OUT_DIR" && LC_ALL=C.UTF-8 valgrind --tool=callgrind --callgrind-out-file="$OUT_DIR/callgrind-$job.out" \
      "$CLI" --ini "$OUT_DIR/$ini.ini" "$in" >/dev/null 2>"$OUT_DIR/$in.stderr") || rc=$?
    ((rc <= 1)) || die "callgrind run failed with exit status $rc (see bench/out/$in.stderr)"
    total=$(awk '/^(summary|totals):/ { print $2; exit }' "$OUT_DIR/callgrind-$job.out")
    count[$job]=$total
  done
  printf '\n   %-26s %14s %14s %8s\n' run "default Ir" "options Ir" ratio
  local run
  for run in post pri; do
    printf '   %-26s %14s %14s %8s\n' "$run ($([[ $run == post ]] && echo prose.mpp || echo mail.txt))" \
      "${count[$run:bench]}" "${count[$run:bench-options]}" \
      "$(awk -v a="${count[$run:bench-options]}" -v b="${count[$run:bench]}" 'BEGIN { printf "%.3f", a / b }')"
  done
  local r
  r=$(awk -v a="${count[post:bench-options]}" -v b="${count[pri:bench-options]}" \
    -v c="${count[post:bench]}" -v d="${count[pri:bench]}" 'BEGIN { printf "%.3f", (a + b) / (c + d) }')
  printf '   %-26s %14s %14s %8s   %s\n\n' both "" "" "$r" \
    "goal <= 1.15x: $(awk -v r="$r" 'BEGIN { print (r <= 1.15) ? "met" : "NOT met" }')"
}

main() {
  ensure_packages
  check_cli
  build_corpus
  mkdir -p "$OUT_DIR"
  local f
  for f in prose.mpp big.mpp mail.txt; do ln -f -- "$DATA_DIR/$f" "$OUT_DIR/$f" 2>/dev/null ||
    cp -f -- "$DATA_DIR/$f" "$OUT_DIR/$f"; done
  write_settings
  write_utf8_corpus
  echo "   quillox-cli: $CLI ($("$CLI" --version 2>/dev/null || echo "version unknown"))"
  measure_speed
  measure_layout_options
  measure_memory
  if ((PROFILE)); then
    profile_post
    profile_layout_options
  fi
}

main
