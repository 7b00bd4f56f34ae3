# Fails when a file of the game or of its libraries, other than a test file (*_test.cpp,
# *_test.h), includes a header of tools/: test support that needs the data kit lives beside the
# tests (a *_test.h) or in tests/support.
#   cmake -DROOT=<source root> -P toolincludes.cmake
set(found)
foreach(dir cmn libs pc port snd source spch vexl)
  file(GLOB_RECURSE files ${ROOT}/${dir}/*.h ${ROOT}/${dir}/*.c ${ROOT}/${dir}/*.cpp)
  foreach(f ${files})
    if(f MATCHES "_test\\.(h|cpp)$")
      continue()
    endif()
    file(STRINGS ${f} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]tools/")
    file(RELATIVE_PATH rel ${ROOT} ${f})
    foreach(line ${lines})
      list(APPEND found "${rel}: ${line}")
    endforeach()
  endforeach()
endforeach()
if(found)
  list(JOIN found "\n  " text)
  message(FATAL_ERROR "game and library files include tool headers:\n  ${text}")
endif()
