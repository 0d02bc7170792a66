#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quillhaven needs.
# Safe to run again: apt-get skips what is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  # the package check: CPack's shared-library dependency scan runs file(1)
  file
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev
  nlohmann-json3-dev libssl-dev libcurl4-openssl-dev libsqlite3-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth
  # optional desktop services: notifications and the Secret Service, and for their tests a
  # notification server and a keyring
  libnotify-dev dunst libsecret-1-dev gnome-keyring libsecret-tools
  # gdbus: the keyring test waits for the keyring to come on its private bus
  libglib2.0-bin
  # ad pages in a real web engine: WebKitGTK, opened as a module on first use (its tests run
  # under xvfb, listed above)
  libwebkit2gtk-4.1-dev
  # the package checks: the desktop entry's validator (packaging/check_install.sh)
  desktop-file-utils
  # replays shared as videos: the game feeds its frames to ffmpeg (quillhaven --video)
  ffmpeg
  # fuzzing: clang with libFuzzer and its sanitizer runtimes (tools/fuzz.sh)
  clang libclang-rt-14-dev
  # benchmarks: libxml2's HTML parser as the side-by-side reference, profilers
  libxml2-dev valgrind linux-perf
  # game data generator: vector art, synthesised sound, MP3 encoding, bundled fonts
  python3 python3-cairo python3-numpy lame
  fonts-dejavu-core fonts-leckerli-one fonts-sil-gentiumplus
  # tools/screenshots.sh: the pictures of docs/screenshots in 256 colours, a third of the size
  pngquant
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
echo "setup: all packages present"
