#!/bin/sh
# Writes the front end's layouts as loose files for the layout editor without undoing a user's
# edits: editorlayouts.sh BUILD_DIR DEST LAST. LAST keeps a copy of the layouts as written the
# last time. A file missing from DEST is written; one still as written last time is brought up to
# date; any other (edited in the editor since) is left as it is.
set -e
here="$(dirname "$0")"
dest="$2"
last="$3"
fresh="$(mktemp -d)"
trap 'rm -rf "$fresh"' EXIT
"$here/frontendgui.sh" "$1/datakit-run" "$fresh"
mkdir -p "$dest"
(cd "$fresh" && find . -type f) | while IFS= read -r f; do
  if [ ! -e "$dest/$f" ] || { [ -e "$last/$f" ] && cmp -s "$last/$f" "$dest/$f"; }; then
    mkdir -p "$(dirname "$dest/$f")"
    cp "$fresh/$f" "$dest/$f"
  fi
done
rm -rf "$last"
mkdir -p "$last"
cp -R "$fresh/." "$last/"
