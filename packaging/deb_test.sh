#!/usr/bin/env bash
# Builds the Debian package of the build tree into a fresh directory and
# checks it: lintian finds no error and no warning; the control fields
# (dependencies found by dpkg-shlibdeps); stripped programs; copyright and
# changelog; and, with the package's files unpacked as a system's data
# directory, that both xdg-mime and GLib open a draft with Quillox.
# Every tool is required: a missing one fails the test.
set -euo pipefail
build=$1
cpack=${2:-cpack}
fail() { echo "FAIL: $*" >&2; exit 1; }
for tool in lintian dpkg-deb dpkg-shlibdeps dpkg-parsechangelog xdg-mime gio file; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (tools/install-deps.sh --test)"
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

"$cpack" -G DEB -B "$tmp/out" --config "$build/CPackConfig.cmake" >"$tmp/cpack.log" 2>&1 ||
  { cat "$tmp/cpack.log" >&2; fail "cpack"; }
debs=("$tmp"/out/quillox_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no quillox_VERSION_amd64.deb: $(ls "$tmp/out")"
deb=${debs[0]}

lintian --fail-on error,warning "$deb" >"$tmp/lintian.txt" 2>&1 || { cat "$tmp/lintian.txt" >&2; fail "lintian"; }
! grep -qE '^[EW]:' "$tmp/lintian.txt" || { cat "$tmp/lintian.txt" >&2; fail "lintian"; }

[ "$(dpkg-deb -f "$deb" Package)" = quillox ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Architecture)" = amd64 ] || fail "architecture"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6widgets6 libqt6multimedia6 libsndfile1 libicu72; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

root=$tmp/root
dpkg-deb -x "$deb" "$root"
for program in quillox quillox-cli crvl; do
  file "$root/usr/bin/$program" | grep -q ', stripped' || fail "$program is not stripped"
done
cmp -s "$root/usr/share/doc/quillox/copyright" "$(dirname "$0")/../LICENSE" || fail "copyright"
gzip -dc "$root/usr/share/doc/quillox/changelog.gz" >"$tmp/changelog"
[ "$(dpkg-parsechangelog -l "$tmp/changelog" -S Version)" = "$(dpkg-deb -f "$deb" Version)" ] ||
  fail "the changelog's version is not the package's"

# A draft opens in Quillox, Corvelle is offered too; an .mpp file is a draft.
mkdir -p "$tmp/config" "$tmp/data" "$tmp/configdirs"
update-mime-database "$root/usr/share/mime" >/dev/null 2>&1
update-desktop-database "$root/usr/share/applications"
desktop_env=(env PATH="$root/usr/bin:$PATH" XDG_DATA_DIRS="$root/usr/share" XDG_DATA_HOME="$tmp/data"
             XDG_CONFIG_HOME="$tmp/config" XDG_CONFIG_DIRS="$tmp/configdirs" XDG_CURRENT_DESKTOP=)
[ "$("${desktop_env[@]}" xdg-mime query default text/x-quillox-draft)" = quillox.desktop ] ||
  fail "xdg-mime does not open a draft with quillox"
gio_says=$("${desktop_env[@]}" gio mime text/x-quillox-draft)
grep -q '^Default application for .*: quillox.desktop$' <<<"$gio_says" || fail "GLib: $gio_says"
grep -qx $'\tcrvl.desktop' <<<"$gio_says" || fail "GLib does not offer crvl: $gio_says"
"${desktop_env[@]}" gio mime text/plain | grep -q 'crvl.desktop' && fail "crvl claims text/plain"
printf 'x\r\n' >"$tmp/draft.mpp"
"${desktop_env[@]}" gio info -a standard::content-type "$tmp/draft.mpp" | grep -q 'text/x-quillox-draft' ||
  fail "an .mpp file is not a draft"
echo "ok: $(basename "$deb")"
