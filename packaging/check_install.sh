#!/usr/bin/env bash
# Checks the install and the package made from a build folder, without leaving anything behind:
#   packaging/check_install.sh install BUILD   cmake --install into a fresh prefix, then start the
#                                              installed game from there (headless) and look at
#                                              the desktop entry and icons
#   packaging/check_install.sh deb BUILD       cpack -G DEB, then read the package's control data
#                                              and file list
#   packaging/check_install.sh anywhere BUILD  the build's executable in a folder outside the tree,
#                                              started from /: it finds the data through the
#                                              build's marker file, and without the data it stops
#                                              with exit code 2 and says where it looked
# ctest runs both; tools/check_package.sh goes further and installs the package on a fresh Debian.
set -euo pipefail
mode=${1:?install or deb}
build=$(cd "${2:?build folder}" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/qh-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
fail() { echo "check_install: $*" >&2; exit 1; }

case "$mode" in
install)
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  for f in bin/quillhaven share/quillhaven/quillhaven.conf share/quillhaven/graph/tmap1.png \
           share/quillhaven/fonts/LeckerliOne-Regular.ttf share/quillhaven/Icon-72@2x.png \
           share/applications/quillhaven.desktop share/icons/hicolor/48x48/apps/quillhaven.png \
           share/icons/hicolor/256x256/apps/quillhaven.png; do
    [ -e "$work/prefix/$f" ] || fail "missing $f"
  done
  ls "$work/prefix/share/quillhaven/soundsWithBooost/"*.mp3 >/dev/null || fail "no sounds installed"
  ls "$work/prefix/share/quillhaven/achievements/"* >/dev/null || fail "no achievement images installed"
  grep -q '^Exec=quillhaven$' "$work/prefix/share/applications/quillhaven.desktop" || fail "desktop entry runs something else"
  grep -q '^Icon=quillhaven$' "$work/prefix/share/applications/quillhaven.desktop" || fail "desktop entry without the icon"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$work/prefix/share/applications/quillhaven.desktop"
  fi
  # From a folder that holds no game data, so only the install prefix can serve it.
  (cd "$work" && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$work/prefix/bin/quillhaven" --headless \
     --answer-alerts 1 --screenshot "$work/menu.png" --at 3000 --data-dir "$work/data" >"$work/out.txt" 2>&1) ||
    { cat "$work/out.txt"; fail "the installed game did not run"; }
  grep -q "game data from $work/prefix/share/quillhaven" "$work/out.txt" || fail "the installed game did not find its data"
  [ "$(head -c 8 "$work/menu.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "no PNG written"
  [ "$(stat -c %s "$work/menu.png")" -gt 100000 ] || fail "the picture is too small to show the menu"
  grep -q "starting, data in $work/data" "$work/data/quillhaven.log" || fail "no log file in the data folder"
  # A build with the web engine installs its module, and the installed game draws ad pages with
  # it: an ad over the game-over screen, from our local ad server, in a window on a virtual display.
  if [ -e "$build/quillhaven-webkit.so" ]; then
    [ -e "$work/prefix/lib/quillhaven/quillhaven-webkit.so" ] || fail "missing lib/quillhaven/quillhaven-webkit.so"
    if command -v xvfb-run >/dev/null && [ -x "$build/quillhaven_adserver" ]; then
      # The server takes a free port of the system's choosing and names it once it listens: a
      # port of our own could be taken, and a fixed wait is too short on a busy machine.
      # The file is there before the server starts, so the first look finds it (if empty).
      : >"$work/adserver.txt"
      "$build/quillhaven_adserver" --port 0 --dir "$(cd "$(dirname "$0")/.." && pwd)/assets/ads" \
        --decision orrowick --ad 1-banner >"$work/adserver.txt" 2>&1 &
      adserver=$!
      base=""
      for _ in $(seq 300); do
        base=$(sed -n 's/^quillhaven_adserver: serving .* at \(http:[^ ]*\)$/\1/p' "$work/adserver.txt" || true)
        [ -n "$base" ] && break
        kill -0 "$adserver" 2>/dev/null || break
        sleep 0.1
      done
      [ -n "$base" ] || { cat "$work/adserver.txt"; kill "$adserver" 2>/dev/null; fail "the local ad server did not start"; }
      (cd "$work" && SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1280x800x24" "$work/prefix/bin/quillhaven" \
         --scene gameOver --answer-alerts 1 --ad-server "$base" --window 1136x640 \
         --data-dir "$work/addata" --screenshot "$work/ad.png" --at 6000 >"$work/ad.txt" 2>&1) || true
      kill "$adserver" 2>/dev/null || true
      wait "$adserver" 2>/dev/null || true
      grep -qF "ad pages drawn by WebKitGTK" "$work/ad.txt" && grep -qF "($work/prefix/lib/quillhaven/quillhaven-webkit.so)" "$work/ad.txt" ||
        { cat "$work/ad.txt"; fail "the installed game did not draw its ad page with the web engine"; }
    else
      echo "check_install: no xvfb-run or ad server here: the installed web engine was not started"
    fi
  fi
  echo "check_install: installed game runs from $work/prefix"
  ;;
deb)
  (cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.txt" 2>&1) || { cat "$work/cpack.txt"; fail "cpack failed"; }
  deb=$(ls "$work/deb/"*.deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "Depends: $depends"
  for lib in libsdl2-2.0-0 libsdl2-image-2.0-0 libsdl2-ttf-2.0-0 libsdl2-mixer-2.0-0 libcurl4 libsqlite3-0 libc6; do
    case ", $depends" in *", $lib "* | *", $lib,"* | *", $lib") ;; *) fail "Depends lacks $lib" ;; esac
  done
  case "$depends" in *-dev*) fail "Depends names a development package" ;; esac
  [ "$(dpkg-deb -f "$deb" Package)" = quillhaven ] || fail "wrong package name"
  [ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "wrong section"
  files=$(dpkg-deb -c "$deb")
  for f in ./usr/bin/quillhaven ./usr/share/quillhaven/graph/tmap1.json ./usr/share/quillhaven/quillhaven.conf \
           ./usr/share/applications/quillhaven.desktop ./usr/share/icons/hicolor/128x128/apps/quillhaven.png \
           ./usr/share/doc/quillhaven/copyright; do
    grep -q " $f\$" <<<"$files" || fail "the package lacks $f"
  done
  if [ -e "$build/quillhaven-webkit.so" ]; then
    grep -q " ./usr/lib/quillhaven/quillhaven-webkit.so\$" <<<"$files" || fail "the package lacks the web engine's module"
    case ", $depends" in *", libwebkit2gtk-4.1-0"*) ;; *) fail "Depends lacks libwebkit2gtk-4.1-0" ;; esac
  fi
  echo "check_install: $(basename "$deb") is complete"
  ;;
anywhere)
  # A stand-in for a source tree elsewhere on the disk: the real data, linked.
  src=$(cd "$(dirname "$0")/.." && pwd)
  mkdir -p "$work/tree" "$work/bin"
  for d in graph soundsWithBooost achievements fonts quillhaven.conf; do ln -s "$src/$d" "$work/tree/$d"; done
  cp "$build/quillhaven" "$work/bin/"
  echo "$work/tree" >"$work/bin/quillhaven-source-dir"
  (cd / && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$work/bin/quillhaven" --headless --answer-alerts 1 \
     --screenshot "$work/menu.png" --at 3000 --data-dir "$work/data" >"$work/out.txt" 2>&1) ||
    { cat "$work/out.txt"; fail "the game in a folder of its own did not run"; }
  grep -q "game data from $work/tree\$" "$work/out.txt" || { cat "$work/out.txt"; fail "the data was not taken from the marked tree"; }
  [ "$(stat -c %s "$work/menu.png")" -gt 100000 ] || fail "the picture is too small to show the menu"
  # The data folder gone: exit 2 and one line that names where it looked and the option.
  mv "$work/tree/graph" "$work/tree/graph.away"
  rc=0
  (cd / && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$work/bin/quillhaven" --headless \
     --screenshot "$work/none.png" --data-dir "$work/data" >"$work/out.txt" 2>&1) || rc=$?
  [ "$rc" = 2 ] || { cat "$work/out.txt"; fail "without its data the game exited $rc, not 2"; }
  [ "$(wc -l <"$work/out.txt")" = 1 ] || { cat "$work/out.txt"; fail "more than one line without the data"; }
  grep -q -- "--resources" "$work/out.txt" && grep -qF "$work/bin" "$work/out.txt" && grep -qF "$work/tree" "$work/out.txt" ||
    { cat "$work/out.txt"; fail "the line does not say where the game looked and how to point it"; }
  [ -e "$work/none.png" ] && fail "a picture was written without the data"
  echo "check_install: a build folder anywhere finds its data, and says so when it cannot"
  ;;
*) fail "unknown mode $mode" ;;
esac
