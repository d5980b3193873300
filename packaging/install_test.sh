#!/usr/bin/env bash
# Installs the build into a fresh DESTDIR and checks what a user gets: the
# files in their places and each listed in install_manifest.txt, desktop
# entries that desktop-file-validate passes without a word, AppStream data
# that appstreamcli accepts pedantically, manual pages that man renders
# without a warning, a completion bash can read, and the installed
# quillox-cli finding its defaults under the prefix and the user's own file.
# Every tool is required: a missing one fails the test.
set -euo pipefail
build=$1
cmake=${2:-cmake}
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in desktop-file-validate appstreamcli man bash file iconv; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh --test)"
done

tmp=$(mktemp -d)
manifest=$build/install_manifest.txt
kept=
if [ -e "$manifest" ]; then kept=$tmp/kept_manifest.txt; cp "$manifest" "$kept"; fi
cleanup() {
  if [ -n "$kept" ]; then cp "$kept" "$manifest"; else rm -f "$manifest"; fi
  chmod -R u+w "$tmp" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
root=$tmp/root
prefix=/usr
DESTDIR=$root "$cmake" --install "$build" --prefix "$prefix" >/dev/null
cp "$manifest" "$tmp/manifest.txt"

# Every installed file is in the manifest, and every manifest line was installed.
(cd "$root" && find . -type f -o -type l | sed 's|^\.||' | sort) >"$tmp/installed.txt"
sed "s|^$root||" "$tmp/manifest.txt" | sort >"$tmp/listed.txt"
diff -u "$tmp/listed.txt" "$tmp/installed.txt" || fail "install_manifest.txt differs from the installed files"

# The places, by name.
expected=(
  /usr/bin/quillox /usr/bin/quillox-cli /usr/bin/crvl
  /usr/share/quillox/QUILLOX.INI /usr/share/quillox/CRVL.INI
  /usr/share/quillox/quillox.html /usr/share/quillox/crvl.html
  /usr/share/doc/quillox/copyright /usr/share/doc/quillox/changelog.gz
  /usr/share/applications/quillox.desktop /usr/share/applications/crvl.desktop
  /usr/share/mime/packages/quillox.xml
  /usr/share/metainfo/org.example.quillox.metainfo.xml /usr/share/metainfo/org.example.crvl.metainfo.xml
  /usr/share/man/man1/quillox.1.gz /usr/share/man/man1/quillox-cli.1.gz /usr/share/man/man1/crvl.1.gz
  /usr/share/bash-completion/completions/quillox-cli
  /usr/share/icons/hicolor/scalable/apps/quillox.svg /usr/share/icons/hicolor/scalable/apps/crvl.svg
)
for size in 16 24 32 48 64 128 256; do
  for name in quillox crvl; do expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/$name.png"); done
done
for f in "${expected[@]}"; do
  grep -qxF "$f" "$tmp/installed.txt" || fail "not installed: $f"
done
[ "$(grep -c '^/usr/bin/' "$tmp/installed.txt")" -eq 3 ] || fail "bin/ holds more than the programs"
# A shared file of the system is left to the Debian package.
! grep -q 'mimeapps.list' "$tmp/installed.txt" || fail "cmake --install wrote a mimeapps.list"
cmp -s "$root/usr/share/doc/quillox/copyright" "$(dirname "$0")/../LICENSE" || fail "copyright is not LICENSE"
for size in 16 24 32 48 64 128 256; do
  for name in quillox crvl; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/$name.png" | grep -q "PNG image data, $size x $size" ||
      fail "$name.png is not $size px"
  done
done

# Desktop entries: nothing at all to say. Corvelle never claims text/plain.
out=$(desktop-file-validate "$root"/usr/share/applications/*.desktop 2>&1) || fail "desktop-file-validate: $out"
[ -z "$out" ] || fail "desktop-file-validate: $out"
grep -qx 'MimeType=text/x-quillox-draft;' "$root/usr/share/applications/crvl.desktop" ||
  fail "crvl.desktop claims more than the draft type"

for m in "$root"/usr/share/metainfo/*.xml; do
  out=$(appstreamcli validate --pedantic --no-net "$m" 2>&1) || fail "appstreamcli: $out"
  ! grep -qE '^[EWIP]:' <<<"$out" || fail "appstreamcli: $out"
done

for page in quillox quillox-cli crvl; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$root/usr/share/man/man1/$page.1.gz" 2>&1 >"$tmp/page.txt")
  [ -z "$warnings" ] || fail "man $page: $warnings"
  grep -q "^NAME" "$tmp/page.txt" && grep -q "終了ステータス" "$tmp/page.txt" && grep -q "QUILLOX.INI\|CRVL.INI" "$tmp/page.txt" ||
    fail "man $page lacks a section"
done
bash -n "$root/usr/share/bash-completion/completions/quillox-cli" || fail "completion does not parse"

# The installed terminal program: the defaults under its own prefix, then
# the user's file once it is there; bin/ stays untouched.
home=$tmp/home
mkdir -p "$home" "$tmp/work"
chmod a-w "$root/usr/bin"
cli=$root/usr/bin/quillox-cli
help=$(env -u XDG_CONFIG_HOME HOME="$home" "$cli" --help)
grep -qF "使用中の設定ファイル: $home/.config/quillox/QUILLOX.INI (無ければ $root/usr/share/quillox/QUILLOX.INI の既定値)" <<<"$help" ||
  fail "--help does not name the file in use: $help"
# 60 columns of Shift_JIS text: one line at the default 71, three at 20.
printf 'ああああああああああああああああああああああああああああああ\r\n' | iconv -f UTF-8 -t CP932 >"$tmp/work/a.mpp"
(cd "$tmp/work" && env -u XDG_CONFIG_HOME HOME="$home" "$cli" a.mpp) || fail "installed quillox-cli failed with the defaults"
[ "$(wc -l <"$tmp/work/a.TXT")" -eq 1 ] || fail "the defaults were not read"
mkdir -p "$home/.config/quillox"
printf '[Position]\r\nReturn1=20\r\n' >"$home/.config/quillox/QUILLOX.INI"
(cd "$tmp/work" && env -u XDG_CONFIG_HOME HOME="$home" "$cli" a.mpp) || fail "installed quillox-cli failed with the user's file"
[ "$(wc -l <"$tmp/work/a.TXT")" -eq 3 ] || fail "the user's file was not read over the defaults"
[ ! -e "$root/usr/bin/QUILLOX.INI" ] || fail "a settings file appeared in bin/"
echo "ok: ${#expected[@]} files checked"
