# Build helpers shared by every library of the tree.
include_guard(GLOBAL)

# Every module's sources are added to its library; every *_test.cpp beside them goes
# into the one test binary of that library, so link time stays low.
# Folders are scanned with their sub-folders; files matching EXCLUDE (a regex) are left out.
#   tz2_library(NAME name DIRS dir... LIBS lib... [EXCLUDE regex])
function(tz2_library)
  cmake_parse_arguments(A "" "NAME;EXCLUDE" "DIRS;LIBS" ${ARGN})
  set(srcs)
  set(tests)
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    foreach(f ${s})
      if(A_EXCLUDE AND f MATCHES "${A_EXCLUDE}")
        continue()
      endif()
      if(f MATCHES "_test\\.cpp$")
        list(APPEND tests ${f})
      else()
        list(APPEND srcs ${f})
      endif()
    endforeach()
  endforeach()
  if(srcs)
    add_library(${A_NAME} STATIC ${srcs})
    target_include_directories(${A_NAME} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${A_NAME} PUBLIC ${A_LIBS})
  else()
    add_library(${A_NAME} INTERFACE)
    target_include_directories(${A_NAME} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${A_NAME} INTERFACE ${A_LIBS})
  endif()
  if(tests)
    add_executable(${A_NAME}_test ${tests})
    target_link_libraries(${A_NAME}_test PRIVATE ${A_NAME} tz2_testmain)
    # Only failures are printed, so a failing run's report shows what failed.
    add_test(NAME ${A_NAME} COMMAND ${A_NAME}_test --gtest_brief=1)
    # Every run starts on an empty root: settings a run leaves there (a saved display mode, a
    # profile) would otherwise reach the next run's tests.
    add_test(NAME ${A_NAME}_root COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/testroot/${A_NAME})
    set_tests_properties(${A_NAME}_root PROPERTIES FIXTURES_SETUP ${A_NAME}_root)
    # A test binary that stops making progress ends instead of holding the run.
    set_tests_properties(${A_NAME} PROPERTIES
      ENVIRONMENT "TZ2_HEADLESS=1;TZ2_VIRTUAL_TIME=1;TZ2_ROOT=${CMAKE_BINARY_DIR}/testroot/${A_NAME}"
      FIXTURES_REQUIRED ${A_NAME}_root TIMEOUT 3600)
  endif()
endfunction()
