# This file wraps add_test (below): a second include would wrap the wrapper.
include_guard(GLOBAL)
# sevo_library(<target> [DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...]
#              [TEST_WRAPPER cmd ...] [TEST_LABELS ...] [UNITY_BYTES n]
#              [TEST_UNITY_BYTES n] [PCH header ...] [TEST_PCH header ...]
#              [TEST_SHARDS n] [TEST_COST seconds])
#
# One static library per component: include/ is public, src/**/*.cpp is the
# library, tests/*.cpp become one GoogleTest binary registered with CTest.
# TEST_SHARDS n registers that binary as n tests that each run every n-th of
# its tests (GoogleTest's sharding), so that a suite far longer than the others
# runs on n cores beside them rather than setting the suite's time alone: the
# first keeps the component's name, the others are <name>.2 to <name>.n, and
# each takes the properties the component's own CMakeLists sets on <name>.
# TEST_COST gives the seconds its tests (each shard's) take, about: CTest
# starts the costliest first, so that on a new clone, which has no times of
# an earlier run, a long suite does not start last and run on alone.
# UNITY_BYTES sets the most source a unit of the library holds, and
# TEST_UNITY_BYTES the same for its tests (both SEVO_UNITY_BYTES if not given).
#
# How large a unit: every unit pays a fixed cost before its own code (loading
# the precompiled header, parsing the headers its files include, instantiating
# the templates and emitting the inline functions they share), then a cost per
# byte of its own code. Fewer, larger units pay the fixed cost fewer times; but
# a unit far slower than the others lengthens the build on two cores and holds
# back the rest, so none may take over three times the median unit. Units
# therefore aim at one time whatever the component, about five times the fixed
# cost of the dearest units (the app's and the layout's tests, whose headers
# alone take a fifth of such a unit): a component's size is that time less its
# fixed cost, divided by its cost per byte. Where larger units saved nothing
# measurable (the UI framework, the engine, the layout, the app's server layer
# and the record descriptions), the smaller size stays. A component whose units
# cost mostly their headers (the highlighter, the proofing library, the document
# model, the engine's and the UI framework's tests) takes larger units; one
# whose code is dear per byte (the app's server layer, the record descriptions,
# the rich-text editor, the app's and the rich-text model's tests) smaller ones;
# the default suits the rest. A file that costs a unit's time alone is a unit of
# its own (SKIP_UNITY_BUILD_INCLUSION). To check a choice: an empty file
# compiled with a unit's command is the fixed part, the unit's time in a cold
# build's .ninja_log the whole; scripts/build-report lists units over three
# times the median. The sizes are in bytes, not files or counts, so the units
# keep their time as a component grows.
# PCH precompiles headers that nearly every source of the library includes,
# once for the library. TEST_PCH does the same for the tests: the binary then
# gets a precompiled header of its own, the shared test set and these, in
# place of the one every other test binary shares.
function(sevo_library name)
  cmake_parse_arguments(A "" "UNITY_BYTES;TEST_UNITY_BYTES;TEST_SHARDS;TEST_COST"
                        "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_WRAPPER;TEST_LABELS;PCH;TEST_PCH" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(srcs)
    set(bytes ${SEVO_UNITY_BYTES})
    if(A_UNITY_BYTES)
      set(SEVO_UNITY_BYTES ${A_UNITY_BYTES})
    endif()
    sevo_unity_units(${name} SEVO_UNITY srcs ${srcs})
    set(SEVO_UNITY_BYTES ${bytes})
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads PRIVATE ${A_PRIVATE_DEPS})
    if(SEVO_PCH AND A_PCH)
      target_precompile_headers(${name} PRIVATE ${A_PCH})
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${A_DEPS} Threads::Threads)
  endif()
  set_property(GLOBAL APPEND PROPERTY SEVO_LIBRARIES ${name})

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(SEVO_TESTS AND tests)
    set(bytes ${SEVO_UNITY_BYTES})
    if(A_TEST_UNITY_BYTES)
      set(SEVO_UNITY_BYTES ${A_TEST_UNITY_BYTES})
    endif()
    sevo_unity_units(${name}_tests SEVO_TEST_UNITY units ${tests})
    set(SEVO_UNITY_BYTES ${bytes})
    add_executable(${name}_tests ${units})
    target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
                                                     ${CMAKE_CURRENT_SOURCE_DIR}/src)
    # The project's own main (platform/test-peer/main) sets the process locale
    # from the environment first, as the program's start does.
    target_link_libraries(${name}_tests PRIVATE ${name} ${A_TEST_DEPS} test_main GTest::gtest GTest::gmock)
    # Every test may name the rows of its tables of cases (test_peer/rows.hpp).
    if(NOT name STREQUAL test_peer)
      target_link_libraries(${name}_tests PRIVATE test_peer)
    endif()
    if(SEVO_TEST_PCH AND A_TEST_PCH AND SEVO_PCH)
      target_precompile_headers(${name}_tests PRIVATE ${SEVO_TEST_PCH_HEADERS} ${A_TEST_PCH})
    elseif(SEVO_TEST_PCH)
      target_precompile_headers(${name}_tests REUSE_FROM sevo_test_pch)
    endif()
    add_test(NAME ${name} COMMAND ${A_TEST_WRAPPER} $<TARGET_FILE:${name}_tests>)
    if(A_TEST_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${A_TEST_LABELS}")
    endif()
    if(A_TEST_COST)
      set_tests_properties(${name} PROPERTIES COST ${A_TEST_COST})
    endif()
    if(A_TEST_SHARDS GREATER 1)
      # At the end of the component's folder, once its CMakeLists has set
      # the test's properties.
      cmake_language(EVAL CODE "cmake_language(DEFER CALL sevo_test_shards [[${name}]] ${A_TEST_SHARDS} [[${A_TEST_WRAPPER}]] [[$<TARGET_FILE:${name}_tests>]])")
    endif()
    sevo_tests_in_users_locale()
  endif()
endfunction()

# Every test the tree registers runs through scripts/in-own-tmp: with a
# temporary folder of its own (TMPDIR), and failing when it passes but leaves
# anything there. Wrapping add_test itself reaches each one, the shards and
# the tests a folder adds by hand among them, with no list to keep. A command
# that names an executable target gets its file, as add_test would give it.
set(SEVO_TEST_TMP ${CMAKE_CURRENT_LIST_DIR}/../scripts/in-own-tmp)
cmake_path(NORMAL_PATH SEVO_TEST_TMP)
function(add_test)
  if(NOT ARGV0 STREQUAL "NAME")
    message(FATAL_ERROR "add_test(${ARGV0} ...): give the test as NAME <name> COMMAND <command> ...")
  endif()
  cmake_parse_arguments(PARSE_ARGV 0 T "COMMAND_EXPAND_LISTS" "NAME;WORKING_DIRECTORY" "COMMAND;CONFIGURATIONS")
  if(T_UNPARSED_ARGUMENTS OR NOT T_COMMAND)
    message(FATAL_ERROR "add_test(NAME ${T_NAME} ...): a COMMAND, and nothing add_test does not know")
  endif()
  list(POP_FRONT T_COMMAND program)
  if(TARGET ${program})
    get_target_property(type ${program} TYPE)
    if(type STREQUAL "EXECUTABLE")
      set(program $<TARGET_FILE:${program}>)
    endif()
  endif()
  set(rest)
  if(T_CONFIGURATIONS)
    list(APPEND rest CONFIGURATIONS ${T_CONFIGURATIONS})
  endif()
  if(DEFINED T_WORKING_DIRECTORY)
    list(APPEND rest WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  endif()
  if(T_COMMAND_EXPAND_LISTS)
    list(APPEND rest COMMAND_EXPAND_LISTS)
  endif()
  _add_test(NAME ${T_NAME} COMMAND ${SEVO_TEST_TMP} ${program} ${T_COMMAND} ${rest})
endfunction()

# sevo_tests_in_users_locale()
#
# Every test of the calling folder, those its CMakeLists adds after this call
# and the shards included, runs under the locale the users run the program
# under: LANG names the Czech one and nothing overrides it (LC_ALL and the
# categories' own variables are removed, whatever the shell that started CTest
# sets). The test main sets it, and fails when it is not installed; the real
# program's windows take it from the same environment. Called by
# sevo_library; a folder that adds tests without it calls it itself.
set(SEVO_USERS_LOCALE cs_CZ.UTF-8)
function(sevo_tests_in_users_locale)
  get_property(done DIRECTORY PROPERTY SEVO_USERS_LOCALE_SET)
  if(NOT done)
    set_property(DIRECTORY PROPERTY SEVO_USERS_LOCALE_SET TRUE)
    # At the end of the folder, once every test of it is there.
    cmake_language(DEFER CALL sevo_users_locale_on_tests)
  endif()
endfunction()

function(sevo_users_locale_on_tests)
  # Under the sanitizers, what the system libraries keep for the life of the
  # process is no leak of ours (scripts/lsan.supp says which, and why); the
  # programs a test starts inherit the list.
  set(lsan suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp)
  get_property(whole_stacks DIRECTORY PROPERTY SEVO_WHOLE_STACKS)
  set(changes LANG=set:${SEVO_USERS_LOCALE} SEVO_TEST_LOCALE_REQUIRED=set:1 LC_ALL=unset: LANGUAGE=unset:)
  foreach(category IN ITEMS CTYPE NUMERIC TIME COLLATE MONETARY MESSAGES PAPER NAME ADDRESS
                            TELEPHONE MEASUREMENT IDENTIFICATION)
    list(APPEND changes LC_${category}=unset:)
  endforeach()
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    # A test of such a folder that sets SEVO_QUICK_STACKS records the quick
    # way all the same.
    get_test_property(${test} SEVO_QUICK_STACKS quick)
    if(whole_stacks AND NOT quick)
      set(test_lsan ${lsan}:fast_unwind_on_malloc=0)
    else()
      set(test_lsan ${lsan})
    endif()
    set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT_MODIFICATION ${changes} LSAN_OPTIONS=set:${test_lsan})
  endforeach()
endfunction()

# sevo_tests_record_whole_stacks()
#
# Under the sanitizers, every test of the calling folder records the whole
# stack of each allocation, not only the frames that keep a frame pointer:
# for folders whose tests start GStreamer, which fills GLib's tables. GLib
# keeps no frame pointers, so the quick record of what it allocates stops in
# GLib itself, and scripts/lsan.supp could tell GLib's own load-time block
# from a leak of ours only by suppressing all of GLib's allocations. A test
# of the folder whose property SEVO_QUICK_STACKS is set (one that allocates
# heavily and reaches no such code) records the quick way.
function(sevo_tests_record_whole_stacks)
  set_property(DIRECTORY PROPERTY SEVO_WHOLE_STACKS TRUE)
endfunction()

# sevo_test_shards(<test> <n> <command> [args ...])
#
# Makes the test <test> (a GoogleTest program run as <command> [args ...]) the
# first of <n> shards and adds <test>.2 to <test>.<n>, with the same
# properties: GoogleTest gives each shard every n-th test of those its filter
# picks, so every test runs exactly once. A test with properties CMake cannot
# copy here fails the configure step rather than losing them.
function(sevo_test_shards test n)
  set(command ${ARGN})
  set(copied ENVIRONMENT LABELS TIMEOUT SKIP_RETURN_CODE RESOURCE_LOCK RUN_SERIAL PROCESSORS COST
             WORKING_DIRECTORY FIXTURES_REQUIRED PASS_REGULAR_EXPRESSION FAIL_REGULAR_EXPRESSION)
  foreach(p IN ITEMS DEPENDS FIXTURES_SETUP FIXTURES_CLEANUP WILL_FAIL)
    get_test_property(${test} ${p} v)
    if(v)
      message(FATAL_ERROR "sevo_test_shards: ${test} has ${p}, which its shards cannot share")
    endif()
  endforeach()
  # The copies first, while <test> has only its own properties.
  foreach(i RANGE 2 ${n})
    add_test(NAME ${test}.${i} COMMAND ${command})
    foreach(p IN LISTS copied)
      get_test_property(${test} ${p} v)
      if(v)
        set_property(TEST ${test}.${i} PROPERTY ${p} "${v}")
      endif()
    endforeach()
    math(EXPR index "${i} - 1")
    set_property(TEST ${test}.${i} APPEND PROPERTY ENVIRONMENT GTEST_TOTAL_SHARDS=${n} GTEST_SHARD_INDEX=${index})
  endforeach()
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT GTEST_TOTAL_SHARDS=${n} GTEST_SHARD_INDEX=0)
endfunction()

# Source files are compiled a few at a time in one unit: the files of one
# component include the same headers, and most of a unit's cost is parsing
# those and generating their inline functions again. The grouping units
# include the files by paths relative to themselves, so the compiler cache
# still serves clones in other folders. `switch` names the option that turns
# grouping on; SEVO_UNITY_BYTES is the most source a unit holds.
function(sevo_unity_units target switch out)
  set(files ${ARGN})
  if(NOT ${switch})
    set(${out} ${files} PARENT_SCOPE)
    return()
  endif()
  list(SORT files)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity)
  set(units)
  # A file marked SKIP_UNITY_BUILD_INCLUSION is a unit of its own, compiled
  # alongside the others (a unit's worth of cost alone, or names that would
  # leak into the files grouped with it).
  # Files that share a SEVO_UNITY_GROUP name form one unit of their own, apart
  # from the others (names they declare would change what the others' code
  # means, but they agree among themselves).
  set(grouped)
  set(groups)
  set(total 0)
  foreach(file IN LISTS files)
    get_source_file_property(alone ${file} SKIP_UNITY_BUILD_INCLUSION)
    get_source_file_property(group ${file} SEVO_UNITY_GROUP)
    if(alone)
      list(APPEND units ${file})
    elseif(group)
      list(APPEND groups ${group})
      file(RELATIVE_PATH rel ${dir} ${file})
      string(APPEND group_${group} "#include \"${rel}\"\n")
    else()
      file(SIZE ${file} size)
      list(APPEND grouped "${file}|${size}")
      math(EXPR total "${total} + ${size}")
    endif()
  endforeach()
  # As few units as SEVO_UNITY_BYTES allows, and the source shared evenly
  # among them: a unit is closed where the next file's middle passes its share,
  # so no small unit is left over to pay a whole unit's fixed cost for little.
  math(EXPR count "(${total} + ${SEVO_UNITY_BYTES} - 1) / ${SEVO_UNITY_BYTES}")
  if(count LESS 1)
    set(count 1)
  endif()
  set(body "")
  set(bytes 0)
  set(done 0)
  set(index 0)
  set(next 1)
  foreach(entry IN LISTS grouped)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 file)
    list(GET entry 1 size)
    math(EXPR middle "(${done} + ${size} / 2) * ${count}")
    math(EXPR edge "${next} * ${total}")
    if(bytes GREATER 0 AND middle GREATER edge)
      file(CONFIGURE OUTPUT ${dir}/${target}_${index}.cpp CONTENT "${body}")
      list(APPEND units ${dir}/${target}_${index}.cpp)
      math(EXPR index "${index} + 1")
      set(body "")
      set(bytes 0)
      math(EXPR next "${middle} / ${total} + 1")
    endif()
    file(RELATIVE_PATH rel ${dir} ${file})
    string(APPEND body "#include \"${rel}\"\n")
    math(EXPR bytes "${bytes} + ${size}")
    math(EXPR done "${done} + ${size}")
  endforeach()
  if(bytes GREATER 0)
    file(CONFIGURE OUTPUT ${dir}/${target}_${index}.cpp CONTENT "${body}")
    list(APPEND units ${dir}/${target}_${index}.cpp)
  endif()
  list(REMOVE_DUPLICATES groups)
  foreach(group IN LISTS groups)
    file(CONFIGURE OUTPUT ${dir}/${target}_${group}.cpp CONTENT "${group_${group}}")
    list(APPEND units ${dir}/${target}_${group}.cpp)
  endforeach()
  set(${out} ${units} PARENT_SCOPE)
  # A test fixture in an anonymous namespace is fine in its own file; seen
  # through a grouping unit's include, the compiler takes the file for a header.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    set_property(SOURCE ${units} APPEND PROPERTY COMPILE_OPTIONS -Wno-subobject-linkage)
  endif()
endfunction()

# pkg-config modules as imported targets: sevo_pkg(GTK gtk4) gives PkgConfig::GTK.
macro(sevo_pkg var)
  if(NOT TARGET PkgConfig::${var})
    pkg_check_modules(${var} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  endif()
endmacro()
