# The menus and the race's HUD read back from their frames by optical character recognition
# (tesseract): headless on virtual time, the menus driven through the title, the main menu, the
# single challenge's set-up pages, the options' pages and the exit question (menu_read.txt), then
# a quick race's HUD and its pause page (race_read.txt). Each screen must show, in one frame,
# the words a player needs there; a frame of solid boxes or a black menu reads as nothing.
# -DBUILD=<build dir> -DGAME=<tz2> -DDIR=<scratch folder> -DSCRIPTS=<folder of scripts> -DOCR=<tesseract>
include(${CMAKE_CURRENT_LIST_DIR}/demorun.cmake)
demo_race_setup(600)

# One run of the game on the script; every `every`-th frame in ${DIR}/<name>.
macro(read_run name script every)
  file(REMOVE_RECURSE ${DIR}/root/c ${DIR}/${name})
  file(MAKE_DIRECTORY ${DIR}/${name})
  set(ENV{TZ2_INPUT_SCRIPT} ${SCRIPTS}/${script})
  set(ENV{TZ2_FRAME_DUMP} ${DIR}/${name})
  set(ENV{TZ2_FRAME_DUMP_EVERY} ${every})
  execute_process(COMMAND ${_emu} ${GAME} -track 0 -laps 1 -aicars 0 -checkpoints 0
                  WORKING_DIRECTORY ${DIR}/data RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out
                  TIMEOUT 900)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the game ended with ${rc}:\n${out}")
  endif()
  file(GLOB ${name}_frames ${DIR}/${name}/frame_*.png)
  list(SORT ${name}_frames)
  # What the first four frames and every fourth after them read as, one line of text per frame:
  # the page read as a whole, then as sparse text (which finds dark words on the grey buttons).
  set(${name}_texts "")
  set(i 0)
  foreach(f IN LISTS ${name}_frames)
    math(EXPR rest "${i} % 4")
    math(EXPR i "${i} + 1")
    if(i GREATER 4 AND NOT rest EQUAL 0)
      continue()
    endif()
    execute_process(COMMAND ${OCR} ${f} stdout OUTPUT_VARIABLE text ERROR_QUIET)
    execute_process(COMMAND ${OCR} ${f} stdout --psm 12 OUTPUT_VARIABLE sparse ERROR_QUIET)
    string(APPEND text " ${sparse}")
    string(REGEX REPLACE "[\n\t ]+" " " text "${text}")
    string(REPLACE ";" "," text "${text}")
    list(APPEND ${name}_texts "${text}")
  endforeach()
endmacro()

# Some frame of the run reads every one of the words.
function(expect_read name screen)
  foreach(t IN LISTS ${name}_texts)
    set(all TRUE)
    foreach(w IN LISTS ARGN)
      string(FIND "${t}" "${w}" at)
      if(at EQUAL -1)
        set(all FALSE)
      endif()
    endforeach()
    if(all)
      return()
    endif()
  endforeach()
  string(REPLACE ";" "\n" shown "${${name}_texts}")
  message(FATAL_ERROR "no frame of the ${screen} reads '${ARGN}'; the frames read:\n${shown}")
endfunction()

# The title shows for a few frames only: every frame of the first run is dumped.
read_run(menus menu_read.txt 3)
expect_read(menus "title" "Korvane Zelmora 2")
expect_read(menus "main menu" "Single challenge" "Zelmora" "Top cop" "Championship" "Multiplayer" "Options" "Exit")
expect_read(menus "single race page" "Single race" "Players" "Police" "Opponents" "Opponent cars" "Random" "Beginner"
            "Traffic" "Heavy" "Race")
expect_read(menus "lap knockout page" "Lap knockout" "Opponent class" "Opponent skill")
expect_read(menus "options' audio page" "Audio" "Menu music" "Race music" "Engines" "Voices")
expect_read(menus "options' graphics page" "Graphics" "Resolution" "Car detail" "Track detail")
expect_read(menus "options' HUD page" "Speed in" "MPH" "Mirror")
expect_read(menus "exit question" "Exit" "Are you sure")
file(READ ${DIR}/root/c/stdout.txt log)
if(NOT log MATCHES "FE::Run: the menus end with 6")
  message(FATAL_ERROR "the exit question answered yes did not end the menus:\n${log}")
endif()

read_run(race race_read.txt 30)
expect_read(race "race's HUD" "Laps" "1 of 1" "MPH")
expect_read(race "pause page" "Restart" "Options" "Quit race" "Exit")
