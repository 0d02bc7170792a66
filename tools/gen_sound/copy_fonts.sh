#!/usr/bin/env bash
# Recreates fonts/ - the free fonts Quillhaven bundles, each with its licence
# beside it - from the installed Debian font packages:
#   fonts-leckerli-one     display face  (game names "LavanderiaSturdy", "Lavanderia-Sturdy")
#   fonts-sil-gentiumplus  body face     (game names "Cambria", "Cambria Italic")
#   fonts-dejavu-core      system text and system bold
# Usage: tools/gen_sound/copy_fonts.sh [ROOT]   (ROOT defaults to the repository)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="${1:-$(cd "$here/../.." && pwd)}"
out="$root/fonts"
mkdir -p "$out"

# source file | bundled name | Debian package
fonts=(
  "/usr/share/fonts/truetype/leckerli-one/LeckerliOne-Regular.ttf|LeckerliOne-Regular.ttf|fonts-leckerli-one"
  "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Regular.ttf|GentiumPlus-Regular.ttf|fonts-sil-gentiumplus"
  "/usr/share/fonts/truetype/gentiumplus/GentiumPlus-Italic.ttf|GentiumPlus-Italic.ttf|fonts-sil-gentiumplus"
  "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf|DejaVuSans.ttf|fonts-dejavu-core"
  "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf|DejaVuSans-Bold.ttf|fonts-dejavu-core"
)
licences=(
  "fonts-leckerli-one|LeckerliOne-LICENSE.txt"
  "fonts-sil-gentiumplus|GentiumPlus-LICENSE.txt"
  "fonts-dejavu-core|DejaVu-LICENSE.txt"
)

for entry in "${fonts[@]}"; do
  IFS='|' read -r src name pkg <<<"$entry"
  [ -f "$src" ] || { echo "copy_fonts: $src missing - install the Debian package $pkg" >&2; exit 1; }
  cp "$src" "$out/$name"
  chmod 644 "$out/$name"
done

for entry in "${licences[@]}"; do
  IFS='|' read -r pkg name <<<"$entry"
  src="/usr/share/doc/$pkg/copyright"
  [ -f "$src" ] || { echo "copy_fonts: $src missing - install the Debian package $pkg" >&2; exit 1; }
  cp "$src" "$out/$name"
  chmod 644 "$out/$name"
done

# The SIL Open Font License on its own, as plain text: Debian keeps it
# indented inside the copyright file (a lone "." marks an empty line).
awk '
  /SIL OPEN FONT LICENSE Version 1.1/ { on = 1; print "-----------------------------------------------------------" }
  on { line = $0; sub(/^ /, "", line); if (line == ".") line = ""; print line }
  on && /OTHER DEALINGS IN THE FONT SOFTWARE\./ { exit }
' /usr/share/doc/fonts-leckerli-one/copyright > "$out/OFL.txt"
chmod 644 "$out/OFL.txt"

cat > "$out/README.txt" <<'TXT'
Fonts bundled with Quillhaven
=============================

File                      Face                   Serves the game's font name(s)
------------------------  ---------------------  -------------------------------------
LeckerliOne-Regular.ttf   Leckerli One           "LavanderiaSturdy", "Lavanderia-Sturdy"
                                                 (the display font, `font`)
GentiumPlus-Regular.ttf   Gentium Plus           "Cambria" (the body font, `font2`)
GentiumPlus-Italic.ttf    Gentium Plus Italic    "Cambria Italic" (`font2` on desktop)
DejaVuSans-Bold.ttf       DejaVu Sans Bold       the system bold font

Licences, beside the fonts:
  LeckerliOne-LICENSE.txt  Debian copyright file of fonts-leckerli-one (SIL OFL 1.1,
                           Reserved Font Names "Leckerli" and "Leckerli One")
  GentiumPlus-LICENSE.txt  Debian copyright file of fonts-sil-gentiumplus (SIL OFL 1.1,
                           Reserved Font Names "Gentium" and "SIL")
  DejaVu-LICENSE.txt       Debian copyright file of fonts-dejavu-core (Bitstream Vera
                           licence; DejaVu changes in the public domain)
  OFL.txt                  the SIL Open Font License 1.1 text

The fonts are unmodified copies. The game's font names are mapped to these
files by the engine; the fonts keep their own names.

Recreate this folder from the installed Debian packages with
  tools/gen_sound/copy_fonts.sh
TXT
chmod 644 "$out/README.txt"
echo "copy_fonts: wrote $(ls "$out" | wc -l) files to $out"
