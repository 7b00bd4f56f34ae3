# Build helpers shared by every library of the tree.
include_guard(GLOBAL)

# The test sources' own code builds without optimisation: they are the larger part of the tree
# and their compile time is nearly all the optimiser's. The code they test keeps the game's flags.
# The test files of one test binary compile together in units of TZ2_TEST_UNIT_SIZE (1: each alone),
# in the order of their paths, as most of a small unit's time goes to the test framework's and
# the libraries' headers. A unit includes its files by their path below the source root, so the
# compiler cache hits across checkouts.
set(TZ2_TEST_UNIT_SIZE 16 CACHE STRING "test sources of one test binary compiled as one unit")
function(tz2_test_units name tests_var out_var)
  set(fs ${${tests_var}})
  list(SORT fs)
  list(LENGTH fs n)
  if(TZ2_TEST_UNIT_SIZE LESS_EQUAL 1 OR n EQUAL 1)
    set_source_files_properties(${fs} PROPERTIES COMPILE_OPTIONS -O0)
    set(${out_var} ${fs} PARENT_SCOPE)
    return()
  endif()
  # Units of nearly equal size, none larger than TZ2_TEST_UNIT_SIZE.
  math(EXPR parts "(${n} + ${TZ2_TEST_UNIT_SIZE} - 1) / ${TZ2_TEST_UNIT_SIZE}")
  set(units)
  set(i 0)
  set(part 0)
  set(content "")
  foreach(f ${fs})
    file(RELATIVE_PATH r ${PROJECT_SOURCE_DIR} ${f})
    string(APPEND content "#include \"${r}\"\n")
    math(EXPR i "${i} + 1")
    math(EXPR end "(${part} + 1) * ${n} / ${parts}")
    if(i EQUAL end)
      set(unit ${CMAKE_BINARY_DIR}/test_units/${name}/${name}_${part}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "${content}" @ONLY)
      list(APPEND units ${unit})
      set(content "")
      math(EXPR part "${part} + 1")
    endif()
  endforeach()
  set_source_files_properties(${units} PROPERTIES COMPILE_OPTIONS -O0)
  # Listed beside their units, not compiled alone.
  set_source_files_properties(${fs} PROPERTIES HEADER_FILE_ONLY ON)
  set(${out_var} ${units} ${fs} PARENT_SCOPE)
endfunction()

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
    tz2_test_units(${A_NAME} tests units)
    add_executable(${A_NAME}_test ${units})
    target_link_libraries(${A_NAME}_test PRIVATE ${A_NAME} tz2_testmain)
    # Only failures are printed, so a failing run's report shows what failed.
    add_test(NAME ${A_NAME} COMMAND ${A_NAME}_test --gtest_brief=1)
    # Every run starts on an empty root: settings a run leaves there (a saved display mode, a
    # profile) would otherwise reach the next run's tests.
    add_test(NAME ${A_NAME}_root COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/testroot/${A_NAME})
    set_tests_properties(${A_NAME}_root PROPERTIES FIXTURES_SETUP ${A_NAME}_root)
    # A test binary that stops making progress ends instead of holding the run. TZ2_RUN32 names
    # the wrapper that starts a 32-bit program again (a death test's fresh process), through the
    # emulator where the kernel cannot run it.
    # The label names the test binaries, which make test-shuffle runs in shuffled orders.
    set_tests_properties(${A_NAME} PROPERTIES
      ENVIRONMENT "TZ2_HEADLESS=1;TZ2_VIRTUAL_TIME=1;TZ2_ROOT=${CMAKE_BINARY_DIR}/testroot/${A_NAME};TZ2_RUN32=${CMAKE_BINARY_DIR}/run32"
      FIXTURES_REQUIRED ${A_NAME}_root TIMEOUT 3600 LABELS gtest)
  endif()
endfunction()

# The longest tests start first, so that on few processors none is left running alone at the
# end; ctest's own timings take over once it has run the suite in that build.
#   tz2_test_costs(test:seconds ...) for tests of the calling folder
function(tz2_test_costs)
  foreach(c ${ARGN})
    string(REPLACE ":" ";" c ${c})
    list(GET c 0 name)
    list(GET c 1 seconds)
    set_tests_properties(${name} PROPERTIES COST ${seconds})
  endforeach()
endfunction()

# The simulation's innermost loops gain from -O3's further passes, which keep every float result
# as -O2 computes it (no reassociation, no contraction). tz2_hot_sources(DIRS dir... FILES file...
# [EXCLUDE regex]) compiles the non-test sources of those folders but those matching the regex
# (loaders, which gain nothing and on which -O3 sees false overflows), and the files named, so
# in the default build (the sanitizers keep their -O1, a debug build its -O0).
function(tz2_hot_sources)
  cmake_parse_arguments(A "" "EXCLUDE" "DIRS;FILES" ${ARGN})
  if(NOT CMAKE_BUILD_TYPE STREQUAL "RelWithDebInfo" OR TZ2_SANITIZE)
    return()
  endif()
  set(hot ${A_FILES})
  foreach(d ${A_DIRS})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${d}/*.cpp)
    list(FILTER s EXCLUDE REGEX "_test\\.cpp$")
    if(A_EXCLUDE)
      list(FILTER s EXCLUDE REGEX "${A_EXCLUDE}")
    endif()
    list(APPEND hot ${s})
  endforeach()
  if(hot)
    set_source_files_properties(${hot} PROPERTIES COMPILE_OPTIONS -O3)
  endif()
endfunction()
