#!/bin/sh
# Writes the front end's layouts: frontendgui.sh DATAKIT DEST [--big]. With --big DEST is the
# front end's archive; without, a folder of loose layout files (the layout editor's).
set -e
kit="$1"
shift
"$kit" gui "$@" --frontend \
  --ini 'SYSTEM\GDC.INI' --section VIEWSPACE 'PC=[0, 0] 640, 480' \
  --ini lists.ini --section Laps 1=1 2=2 3=3 \
  --section '<SPIN>' kTxtLANGame=0 kTxtPublicInt=1 kTxtPrivateInt=2 \
  --section '<OPTPAGES>' kTxtCustomizeConfigPlayer1=0 kTxtAdjustAudio=1 kTxtCustGraphics=2 kTxtAdjustHUD=3 \
  kTxtAdjustOptions=4 kTxtCurrentDriverStats=5 kTxtKRVCredits=6 kTxtDeadZone=7 kTxtForceFeedback=8 \
  --section '<AUDIO_MODE>' Stereo=1 Mono=2 Surround=3 --section '<ON_OFF>' kTxtOff=0 kTxtOn=1 \
  --section '<SPEEDO>' kTxtMPH=0 kTxtKPH=1 \
  --section '<DRIVER_STATS>' General=0 'Top speed by car=1' 'Average speed by car=2' 'Top speed by track=3' \
  'Average speed by track=4' Zelmora=5 Championship=6 'By difficulty=7' \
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
