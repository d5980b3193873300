#!/usr/bin/env bash
# Installs what building and testing need on Debian 12, with apt-get.
# Runs itself through sudo when not started as root.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config  # build
  libgtest-dev                      # tests
  libcli11-dev                      # quillox-cli's argument parsing
  libutf8proc-dev                   # display widths and graphemes of UTF-8 drafts
  libicu-dev                        # East Asian ambiguous widths of UTF-8 drafts
  locales                           # C.UTF-8 for the end-to-end tests
  qt6-base-dev qt6-multimedia-dev   # the windows of quillox and crvl
  qt6-qpa-plugins libgl-dev         # offscreen and X11 platforms; Qt's GL headers
  qt6-translations-l10n             # Qt's own texts (box buttons, file dialog) in Japanese
  libxcb1-dev                       # quillox looks for a display before Qt would abort
  libsndfile1-dev                   # decoding the notification sound
  pulseaudio pulseaudio-utils       # a private null sink for the sound test
  xvfb xauth x11-apps imagemagick   # screenshots under a virtual display
  fonts-noto-cjk                    # a Japanese font for the windows
  xdg-utils                         # opening pages and help in the browser
  chromium                          # the mail assist's page, loaded headless
  vim-nox                           # the editor recipe of the README, tested
)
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
