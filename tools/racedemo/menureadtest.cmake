# Every screen a player reaches from the main menu, the race's HUD and its pause page read back
# from their frames by optical character recognition (tesseract), headless on virtual time: the
# title, the main menu, the single challenge's set-up pages, the options' pages and the exit
# question (menu_read.txt); the track and car selection, the car's figures and the loading screen
# (menu_read_select.txt); a tournament's status screen with its starting grid (menu_tournament.txt);
# the controls and driver profile pages, the credits and the replay screen
# (menu_read_options.txt); the careers' introductions, trees and event dialog
# (menu_read_career.txt); the multiplayer screen with a hosted game in its LAN list and the host
# set-up dialog (menu_read_net.txt, beside a dedicated host in a network namespace of their own;
# left out where none can be made); then a quick race's HUD and its pause page (race_read.txt).
# One frame of each screen (or a few, for a screen whose words come and go) must read the words a
# player needs there, each in letters that stand out from what is around them by 3:1 at least: a
# black frame, letters drawn as solid boxes or grey letters on a grey button read none.
# Each frame is first made a clean page of black letters on white (tz2_ocrprep), and the words
# are looked for in the recogniser's word table with a little tolerance for misread letters, their
# contrast measured on the frame itself (tz2_ocrwords).
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSCRIPTS=<folder of scripts>
# -DOCR=<tesseract> -DPREP=<tz2_ocrprep> -DWORDS=<tz2_ocrwords>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(1800)
# One thread: the same page reads the same at any load.
set(ENV{OMP_THREAD_LIMIT} 1)

# One run of the game on the script, every `every`-th frame kept in ${DIR}/<name>; each run starts
# without a profile of an earlier one.
macro(read_run name script every ending)
  file(REMOVE_RECURSE ${DIR}/root/c ${DIR}/root/Documents ${DIR}/${name})
  file(MAKE_DIRECTORY ${DIR}/${name})
  set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPTS}/${script})
  set(ENV{TZ2_FRAME_DUMP} ${DIR}/${name})
  set(ENV{TZ2_FRAME_DUMP_EVERY} ${every})
  execute_process(COMMAND ${_emu} ${GAME} -track 0 -laps 1 -aicars 0 -checkpoints 0
                  WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out
                  TIMEOUT 1200)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game ended with ${rc}:\n${out}")
  endif()
  file(READ ${DIR}/root/c/stdout.txt log)
  if(NOT log MATCHES "${ending}")
    message(FATAL_ERROR "the ${name} did not end with '${ending}':\n${log}")
  endif()
endmacro()

# What a frame of a run reads: its page <frame>.pgm, the recogniser's words <frame>.tsv and its
# text <frame>.txt beside it.
function(read_text name frame)
  frame_read(${DIR}/${name}/frame_${frame}.png)
endfunction()

# The screen's frames (FRAMES) between them read every phrase given, each in letters of enough
# contrast; "HEADER ^ WORDS" asks for WORDS under the header.
function(expect_read name screen)
  cmake_parse_arguments(E "" "" "FRAMES;WORDS" ${ARGN})
  set(text "")
  set(pages "")
  foreach(frame IN LISTS E_FRAMES)
    read_text(${name} ${frame})
    file(READ ${DIR}/${name}/frame_${frame}.txt t)
    string(APPEND text "${t}\n")
    list(APPEND pages ${DIR}/${name}/frame_${frame}.png ${DIR}/${name}/frame_${frame}.tsv)
  endforeach()
  file(WRITE ${DIR}/${name}/${screen}.txt "${text}")
  execute_process(COMMAND ${_emu} ${WORDS} ${PREP_STYLE} ${pages} -- ${E_WORDS} RESULT_VARIABLE rc OUTPUT_VARIABLE missing
                  ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the ${screen} (${name}/frame_${E_FRAMES}.png) does not read:\n${missing}${err}"
                        "it reads:\n${text}")
  endif()
endfunction()

# Every third frame of the menus: the title shows for a few frames only. Each screen stays up a
# second or more; its frame is taken from the middle of its time.
read_run(menus menu_read.txt 3 "FE::Run: the menus end with 6")
expect_read(menus title FRAMES 000004 WORDS "Korvane Zelmora 2")
expect_read(menus main_menu FRAMES 000100 WORDS "Quick race" "Single challenge" "Zelmora" "Top cop" "Championship"
            "Multiplayer" "Options" "Exit" "Replays")
expect_read(menus single_race FRAMES 000190 WORDS "Single race" "Players" "Police" "On" "Opponents" "7" "Opponent cars"
            "Random" "Opponent skill" "Beginner" "Traffic" "Heavy" "Back" "Race")
expect_read(menus lap_knockout FRAMES 000268 WORDS "Lap knockout" "Opponents" "5" "Opponent class" "Random" "Beginner"
            "Heavy")
expect_read(menus audio_options FRAMES 000460 WORDS "Audio" "Menu music" "Race music" "Engines" "Voices" "Effects"
            "Sound" "Stereo")
expect_read(menus graphics_options FRAMES 000541 WORDS "Graphics" "Resolution" "800 x 600" "Car detail" "Track detail"
            "Brightness")
expect_read(menus hud_options FRAMES 000631 WORDS "HUD" "Speed in" "MPH" "Map" "Mirror" "On")
expect_read(menus exit_question FRAMES 000820 WORDS "Exit" "Are you sure" "Yes" "No")

# The selection screens: the track selection on the demo circuit (its name, direction, difficulty
# and length in the ticker), the car selection with the chosen car's name, its figures once the
# showcase is pressed, and the loading screen of the race that follows.
set(ENV{TZ2_RACE_STEPS} 60)
read_run(select menu_read_select.txt 3 "FE::RunRace end: racer 0")
expect_read(select track_select FRAMES 000601 000640 WORDS "Track" "National forest" "Forward" "Laps" "Back" "Description"
            "Next" "Difficulty: Intermediate" "Length: 0.4 Miles")
expect_read(select car_select FRAMES 000760 WORDS "Choose your car" "Aurel Linnet" "Automatic" "Bank" "Showcase" "Race")
expect_read(select car_figures FRAMES 001201 WORDS "Aurel Linnet: 0-60 mph: 6.4 s" "Top speed: 150 mph" "250 BHP")
expect_read(select loading FRAMES 001300 WORDS "Loading")

# A tournament of two races: its status screen shows the starting grid of the first.
read_run(tournament menu_tournament.txt 3 "FE::RunRace end: racer 0")
expect_read(tournament tournament_status FRAMES 000322 WORDS "Starting grid" "Race 1 of 2" "Driver" "Racer f50" "Back"
            "Next")

# The options' pages, the credits and the replay screen with its list closed and open.
read_run(options menu_read_options.txt 3 "FE::Run: the menus end with 6")
expect_read(options controls FRAMES 000301 WORDS "Controls" "Steer right" "Right" "Steer left" "Left" "Gas" "Up"
            "Handbrake" "Space" "Change camera" "Change" "Defaults" "Back")
expect_read(options driver_profile FRAMES 000400 WORDS "Driver profile" "New" "Delete" "Load" "Save" "Driver" "General"
            "Single races won")
expect_read(options credits FRAMES 000601 WORDS "Credits" "Made by the tz2 team" "Game code and race rules")
expect_read(options replays FRAMES 000901 WORDS "Replays" "Test replay 1" "View" "Delete" "Back")
expect_read(options replay_list FRAMES 001000 WORDS "Test replay 1" "Test replay 2" "Test replay 3")

# The careers: the introduction of each, the Zelmora tree and its first event's dialog, and the
# championship's tree.
read_run(career menu_read_career.txt 3 "FE::Run: the menus end with 6")
expect_read(career zelmora_introduction FRAMES 000121 WORDS "Welcome to the Zelmora" "Choose an event and press Enter"
            "Continue")
expect_read(career zelmora_tree FRAMES 000271 WORDS "Single race" "Event 1" "Event 2" "Event 3" "Event 4")
expect_read(career event_dialog FRAMES 000331 WORDS "Single race" "Open" "Bronze: 100 Points"
            "Silver: 200 Points" "Gold: 300 Points" "Race" "Back")
expect_read(career championship_introduction FRAMES 000610 WORDS "Welcome to the Championship" "Continue")
expect_read(career championship_tree FRAMES 000700 WORDS "Single race" "Event 1" "Event 4")

# The multiplayer screen beside a dedicated host on the loopback: the hosted game in the LAN list,
# each cell under its header, and the host set-up dialog with the value of each of its choices. The
# two games keep two clocks, so the list is read over a stretch of frames.
execute_process(COMMAND unshare -rn true RESULT_VARIABLE ns OUTPUT_QUIET ERROR_QUIET)
if(ns EQUAL 0)
  # The host plays no script, keeps no frames and serves until it is stopped; the script sets the
  # second game's own.
  unset(ENV{TZ2_RACE_STEPS})
  unset(ENV{TZ2_INPUT_SCRIPT})
  unset(ENV{TZ2_FRAME_DUMP})
  unset(ENV{TZ2_FRAME_DUMP_EVERY})
  file(REMOVE_RECURSE ${DIR}/net)
  file(MAKE_DIRECTORY ${DIR}/net/frames)
  execute_process(COMMAND unshare -rn sh -c "ip link set lo up && exec \"$0\" \"$@\""
                          ${SCRIPTS}/menureadnet.sh ${_emu} ${GAME} ${BUILD}/datakit-run ${DIR}/data ${DIR}/net
                          ${SCRIPTS}/menu_read_net.txt ${DIR}/net/frames
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 1200)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the games on the network did not run: ${rc}\n${out}")
  endif()
  expect_read(net/frames lan_list FRAMES 000451 000601 000751 WORDS "LAN game" "Name ^ Unnamed KRV-TZ2 Server"
              "Players ^ 0/8" "Address ^ 127.0.0.1" "Game ^ Single Race" "Password ^ No" "Ping" "Host" "Back")
  expect_read(net/frames host_setup FRAMES 000850 WORDS "Track" "Coastal parklands" "Direction" "Forward"
              "Race type" "Single race" "Car class" "None" "Laps" "1" "Players" "8" "Collisions" "On"
              "SERVER's Game" "Dedicated" "Accept" "Cancel")
else()
  message("menu_read: the multiplayer screen is left out: no network namespace can be made here")
endif()

# Every fifteenth frame of the race. The HUD's figures stand over the moving scene (a white road
# line or the low sun behind a figure hides it), so its first seconds read together must show the
# lap, the place and the speed.
set(ENV{TZ2_RACE_STEPS} 1800)
read_run(race race_read.txt 15 "FE::RunRace end: racer 0")
# The HUD's lettering is white in a black outline.
set(PREP_STYLE --outlined)
expect_read(race hud FRAMES 000541 000556 000571 000586 000601 000616 000631 000646 000661 000676 000691 000706
            WORDS "1 of 1" "8th" "/ 8" "MPH")
set(PREP_STYLE)
expect_read(race pause_page FRAMES 001066 WORDS "Resume" "Restart" "Options" "Quit race" "Exit")
