#!/bin/sh
# Writes the demo data set that the game starts on: demodata.sh BUILD_DIR DATA_DIR [EDITOR_DIR]
set -e
kit="$1/datakit-run"
data="$2"
mkdir -p "$data"
data="$(cd "$data" && pwd)"
"$kit" text "$data/TEXT"
"$kit" install "$data"
"$kit" controllers "$data/Controllers"
"$kit" rendermethods "$data/Vexl/vexlrm.o"
"$kit" splash "$data/LoadScreen_ZadavaDodeze.tga"
"$kit" cars "$data/CARS"
"$kit" handling "$data/CARS" --all
"$kit" carart "$data/CARS" --all "$data/TRACKS/track00"
"$kit" caradjust "$data/CARS"
"$kit" characters "$data/ACTORS"
"$kit" characters "$data/ACTORS" Driver
"$kit" characters "$data/ACTORS" CopDriver
"$kit" cameras "$data/CARS"
"$kit" locators "$data"
"$kit" careertree "$data"
"$kit" fonts "$data/FRONTEND"
"$kit" guiart "$data"
"$kit" rumble "$data/TRACKS"
"$kit" tracks "$data/TRACKS"
"$kit" road "$data/TRACKS/track00" --count 8
"$kit" ai "$data"
"$kit" audio "$data/AUDIO/SFX" "$data/TRACKS/track00"
"$kit" music "$data/AUDIO/MUSIC"
"$kit" speech "$data/AUDIO/SPEECH" --voices
"$kit" aipaths "$data/TRACKS/track00/level00/aipaths.dat" --shape demo
"$kit" effects "$data"
# The demo circuit: its road, level and routes; its sounds, environment map and particles are the
# demo road's.
"$kit" road "$data/TRACKS/track01" --circuit
"$kit" aipaths "$data/TRACKS/track01/level01/aipaths.dat" --shape circuit
for f in traudio.ini audiopts.ini audtrigs.ini track.bnk staticenvmap.fsh level00/particle.mpb level00/particle.fsh; do
  cp "$data/TRACKS/track00/$f" "$data/TRACKS/track01/$(echo "$f" | sed s/level00/level01/)"
done
# The pursuit road: its road, level, speed traps and routes; the rest is the demo road's.
"$kit" road "$data/TRACKS/track02" --pursuit
"$kit" aipaths "$data/TRACKS/track02/level02/aipaths.dat" --shape pursuit
for f in traudio.ini audiopts.ini audtrigs.ini track.bnk staticenvmap.fsh level00/particle.mpb level00/particle.fsh; do
  cp "$data/TRACKS/track00/$f" "$data/TRACKS/track02/$(echo "$f" | sed s/level00/level02/)"
done
# The long pursuit road, room for one chase after another: as the pursuit road.
"$kit" road "$data/TRACKS/track03" --long-pursuit
"$kit" aipaths "$data/TRACKS/track03/level00/aipaths.dat" --shape long-pursuit
for f in traudio.ini audiopts.ini audtrigs.ini track.bnk staticenvmap.fsh level00/particle.mpb level00/particle.fsh; do
  cp "$data/TRACKS/track00/$f" "$data/TRACKS/track03/$f"
done
"$kit" movie "$data/MOVIES/tz2E.MAD" --size 320x240 --frames 90
# The front end's archive: the view space, the pick lists and the front end's own layouts.
here="$(dirname "$0")"
"$here/frontendgui.sh" "$kit" "$data/FRONTEND/GUI/GUI.viv" --big
# With a third argument, the same layouts as loose files in that folder: the layout editor
# ("-gedit") reads them from "..\..\ART\UI", two folders above the folder the game runs in.
# A layout the user has edited there is kept.
if [ -n "$3" ]; then
  "$here/editorlayouts.sh" "$1" "$3" "$1/editorlayouts"
fi
