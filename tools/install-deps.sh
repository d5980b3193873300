#!/usr/bin/env bash
# Installs what building and running need on Debian 12, with apt-get;
# `--test` adds what the tests need (the README's test command and the CI
# use it). Runs itself through sudo when not started as root.
# Usage: tools/install-deps.sh [--test]
set -euo pipefail

# Building and running.
packages=(
  cmake ninja-build g++ pkg-config  # build
  libcli11-dev                      # quillox-cli's argument parsing
  libicu-dev                        # widths, graphemes and normal forms of UTF-8 drafts
  qt6-base-dev qt6-multimedia-dev   # the windows of quillox and crvl
  qt6-qpa-plugins libgl-dev         # offscreen and X11 platforms; Qt's GL headers
  libxcb1-dev                       # crvl's clipboard hand-over at its end; quillox's display check
  qt6-translations-l10n             # Qt's own texts (buttons, file dialog) in Japanese
  libsndfile1-dev                   # decoding the notification sound
  fonts-noto-cjk                    # a Japanese font for the windows
  xdg-utils                         # opening pages and help in the browser
)
# Testing, and building the Debian package.
test_packages=(
  libgtest-dev                      # tests
  locales                           # C.UTF-8 for the end-to-end tests
  pulseaudio pulseaudio-utils       # a private null sink for the sound test
  xvfb xauth x11-apps imagemagick   # screenshots under a virtual display
  openbox xclip                     # a window manager for the X11 tests and benches; pasting after crvl ends
  chromium                          # the mail assist's page, loaded headless
  xdotool                           # pressing quillox's buttons for the box pictures
  vim-nox                           # the Vim plugin and recipe, tested
  emacs-nox                         # the Emacs package and recipe, tested
  desktop-file-utils appstream      # the installed desktop entries and metadata, validated
  man-db file                       # the installed manual pages and icons, checked
  libglib2.0-bin shared-mime-info   # which program opens a draft, asked of GLib and xdg-mime
  dpkg-dev lintian                  # cpack -G DEB (dpkg-shlibdeps), and its check
)

test=0
for arg in "$@"; do
  case $arg in
    --test) test=1 ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
  esac
done
[ "$test" = 1 ] && packages+=("${test_packages[@]}")
if [ "${QUILLOX_FUZZ:-0}" = 1 ]; then
  packages+=(clang-14 libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  exec sudo QUILLOX_FUZZ="${QUILLOX_FUZZ:-0}" "$0" "$@"
fi
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
