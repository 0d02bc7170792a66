#!/usr/bin/env bash
# The release check of the Debian package: builds it, makes a fresh minimal Debian root with
# debootstrap (the same release as this machine, from this machine's own apt mirror), installs
# the package there with apt (which brings its runtime dependencies and nothing else), and
# starts the installed game in that root: headless, and in a real window under Xvfb. The two
# pictures are copied out so they can be looked at.
#
#   tools/check_package.sh [OUT]     OUT: folder for the pictures and the log (default
#                                    build/package-check)
#   QH_BUILD=DIR                     the build folder the package is made in (default
#                                    build/package); QH_JOBS=N compile jobs (default 4)
#
# Needs root (debootstrap, chroot), the network to the mirror, and a few minutes. It is not part
# of ./test.sh for those reasons; ctest checks the package's files and dependencies offline.
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(mkdir -p "${1:-build/package-check}" && cd "${1:-build/package-check}" && pwd)
[ "$(id -u)" -eq 0 ] || { echo "check_package: needs root (debootstrap and chroot)" >&2; exit 1; }

command -v debootstrap >/dev/null || {
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
}

# The package, from a release build.
build=${QH_BUILD:-build/package}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target quillhaven -j "${QH_JOBS:-4}" >/dev/null
rm -rf "$build/deb"
(cd "$build" && cpack -G DEB -B deb >/dev/null)
deb=$(ls "$build"/deb/*.deb)
echo "check_package: built $deb"

# The release and the mirror this machine installs from.
. /etc/os-release
suite=$VERSION_CODENAME
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
[ -n "$mirror" ] || mirror=$(awk '$1 == "deb" {print $2; exit}' /etc/apt/sources.list)
[ -n "$mirror" ] || { echo "check_package: no apt mirror found on this machine" >&2; exit 1; }

root=$(mktemp -d /var/tmp/qh-root-XXXXXX)
cleanup() {
  for m in dev/pts dev proc sys; do mountpoint -q "$root/$m" && umount -l "$root/$m"; done
  rm -rf "$root"
}
trap cleanup EXIT
echo "check_package: debootstrap $suite into $root"
debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$out/debootstrap.log" 2>&1 ||
  { tail -20 "$out/debootstrap.log"; exit 1; }
mount -t proc proc "$root/proc"
mount --bind /sys "$root/sys"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/tmp/"
in_root() { chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }

in_root apt-get update -qq
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "/tmp/$(basename "$deb")" >"$out/install.log" 2>&1 || { tail -30 "$out/install.log"; exit 1; }
echo "check_package: installed; $(in_root dpkg-query -W -f='${Package} ${Version}\n' quillhaven)"
in_root quillhaven --version

# Headless, as a player's first start: the sound question is answered, the menu comes up.
in_root env SDL_AUDIODRIVER=dummy quillhaven --headless --answer-alerts 1 --screenshot /tmp/menu-headless.png \
  --at 3000 >"$out/headless.log" 2>&1 || { cat "$out/headless.log"; exit 1; }
cp "$root/tmp/menu-headless.png" "$out/"
grep -q "game data from /usr/share/quillhaven" "$out/headless.log" || { cat "$out/headless.log"; exit 1; }

# A real window: Xvfb is the one thing added to the root for this, not a dependency of the game.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xauth \
  >>"$out/install.log" 2>&1
in_root env SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x800x24" quillhaven --answer-alerts 1 \
  --window 1152x768 --screenshot /tmp/menu-window.png --at 4000 >"$out/window.log" 2>&1 ||
  { cat "$out/window.log"; exit 1; }
cp "$root/tmp/menu-window.png" "$out/"
grep -q '^renderer: ' "$out/window.log" || { cat "$out/window.log"; exit 1; }
echo "check_package: the installed game ran in a fresh $suite root; pictures in $out"
