# The menus and the race's HUD read back from their frames by optical character recognition
# (tesseract): headless on virtual time, the menus driven through the title, the main menu, the
# single challenge's set-up pages, the options' pages and the exit question (menu_read.txt), then
# a quick race's HUD and its pause page (race_read.txt). One frame of each screen must read the
# words a player needs there; a black frame or one whose letters are solid boxes reads none.
# Each frame is first made a clean page of black letters on white (tz2_ocrprep), and the words
# are looked for with a little tolerance for misread letters (tz2_ocrwords).
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSCRIPTS=<folder of scripts>
# -DOCR=<tesseract> -DPREP=<tz2_ocrprep> -DWORDS=<tz2_ocrwords>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(1800)
# One thread: the same page reads the same at any load.
set(ENV{OMP_THREAD_LIMIT} 1)

# One run of the game on the script, every `every`-th frame kept in ${DIR}/<name>.
macro(read_run name script every ending)
  file(REMOVE_RECURSE ${DIR}/root/c ${DIR}/${name})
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

# What the frames of a run read, into <frame>.txt beside each.
function(read_text name frame)
  frame_read(${DIR}/${name}/frame_${frame}.png)
endfunction()

# The screen's frames (FRAMES) between them read every phrase given.
function(expect_read name screen)
  cmake_parse_arguments(E "" "" "FRAMES;WORDS" ${ARGN})
  set(text "")
  foreach(frame IN LISTS E_FRAMES)
    read_text(${name} ${frame})
    file(READ ${DIR}/${name}/frame_${frame}.txt t)
    string(APPEND text "${t}\n")
  endforeach()
  file(WRITE ${DIR}/${name}/${screen}.txt "${text}")
  execute_process(COMMAND ${_emu} ${WORDS} ${DIR}/${name}/${screen}.txt ${E_WORDS} RESULT_VARIABLE rc
                  OUTPUT_VARIABLE missing ERROR_VARIABLE err)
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
            "Multiplayer" "Options" "Exit")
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

# Every fifteenth frame of the race. The HUD's figures stand over the moving scene (a white road
# line or the low sun behind a figure hides it), so its first seconds read together must show the
# lap, the place and the speed.
read_run(race race_read.txt 15 "FE::RunRace end: racer 0")
# The HUD's lettering is white in a black outline.
set(PREP_STYLE --outlined)
expect_read(race hud FRAMES 000541 000556 000571 000586 000601 000616 000631 000646 000661 000676 000691 000706
            WORDS "1 of 1" "8th" "/ 8" "MPH")
set(PREP_STYLE)
expect_read(race pause_page FRAMES 001066 WORDS "Resume" "Restart" "Options" "Quit race" "Exit")
