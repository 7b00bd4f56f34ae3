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
"$kit" speech "$data/AUDIO/SPEECH"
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
frontend_gui() {
  "$kit" gui "$@" --frontend \
    --ini 'SYSTEM\GDC.INI' --section VIEWSPACE 'PC=[0, 0] 640, 480' \
    --ini lists.ini --section Laps 1=1 2=2 3=3 \
    --section '<SPIN>' kTxtLANGame=0 kTxtPublicInt=1 kTxtPrivateInt=2 \
    --section '<OPTPAGES>' kTxtCustomizeConfigPlayer1=0 kTxtAdjustAudio=1 kTxtCustGraphics=2 kTxtAdjustHUD=3 \
    kTxtAdjustOptions=4 kTxtCurrentDriverStats=5 kTxtKRVCredits=6 kTxtDeadZone=7 kTxtForceFeedback=8 \
    --section '<AUDIO_MODE>' Stereo=1 Mono=2 Surround=3 --section '<ON_OFF>' kTxtOff=0 kTxtOn=1 \
    --section '<SPEEDO>' kTxtMPH=0 kTxtKPH=1 \
    --section '<DRIVER_STATS>' General=0 CarTopSpeed=1 CarAverage=2 TrackTopSpeed=3 TrackAverage=4 \
    Zelmora=5 Championship=6 Difficulty=7 \
    --section '<RACE_TYPE>' kTxtSingleRace=0 kTxtLapKnockout=1 kTxtTournament=2 kTxtTIMETRIAL=3 \
    kTxtQuota=4 kTxtFreeRun=5 kTxtCopVSPerp=6 kTxtPoint2Point=7 kTxtEndurance=8 \
    kTxtPursuitAndCapture=9 kEnum219=10 kTxtAdvancedPursuitandCapture=11 kTxtFox=12 kTxtHound=13 \
    --section '<TRACKS>' kTxtEngCoastalParklands=0 kTxtEngNationalForest=1 kTxtEngScenicDrive=2 \
    kTxtEngIslandOutskirts=3 kTxtEngPalmCityIsland=4 kTxtEngTropicalSunset=5 kTxtEngFallWinds=6 \
    kTxtEngAlpineTrail=7 kTxtEngAutumnCrossing=8 kTxtEngWineCountry=9 kTxtEngCalypsoCoast=10 \
    kTxtEngMediterraneanParadise=11 \
    --section '<CHALLENGE_TYPE>' kTxtSingleRace=0 kTxtLapKnockout=1 kTxtTournament=2 kTxtQuota=3 kTxtFreeRun=4 \
    --section '<NUM_PLAYERS>' 1=1 --section '<COPS>' kTxtOff=0 kTxtOn=1 --section '<TRAFFIC>' kTxtOff=0 kTxtOn=1 Heavy=2 \
    --section '<OPPONENT_SKILL>' kTxtBeginner=kBeginner kTxtIntermediate=kIntermediate kTxtAdvanced=kAdvanced \
    --section '<OPPONENT_CARS_SINGLE_RACE>' kTxtClass1=kClass1 kTxtClass2=kClass2 kTxtClass3=kClass3 \
    kTxtClass4=kClass4 kTxtClass5=kClass5 kTxtRandom=kRandomClass \
    --section '<OPPONENT_CARS_TOURNAMENT>' kTxtClass1=kClass1 kTxtClass2=kClass2 kTxtClass3=kClass3 \
    kTxtClass4=kClass4 kTxtClass5=kClass5 kTxtRandom=kRandomClass \
    --section '<NUM_OPPONENTS_TOURNAMENT>' 1=1 2=2 3=3 4=4 5=5 6=6 7=7 \
    --section '<NUM_RACES>' 2=2 3=3 4=4 5=5 6=6 7=7 8=8 9=9 \
    --section '<NUM_OPPONENTS_SINGLE_RACE>' 0=0 1=1 2=2 3=3 4=4 5=5 6=6 7=7 \
    --section '<NUM_OPPONENTS_LAP_KNOCKOUT>' 1=1 2=2 3=3 4=4 5=5 6=6 7=7 \
    --section '<OPP_CLASS>' kTxtClass1=kClass1 kTxtClass2=kClass2 kTxtClass3=kClass3 \
    kTxtClass4=kClass4 kTxtClass5=kClass5 kTxtRandom=kRandomClass \
    --section '<TOURNAMENT_LOAD_NEW>' kTxtContinue=0 kTxtCreateNew=1 \
    --section '<TIME_LIMITS>' 3:00=0 5:00=1 7:00=2
}
frontend_gui "$data/FRONTEND/GUI/GUI.viv" --big
# With a third argument, the same layouts as loose files in that folder: the layout editor
# ("-gedit") reads them from "..\..\ART\UI", two folders above the folder the game runs in.
if [ -n "$3" ]; then
  frontend_gui "$3"
fi
