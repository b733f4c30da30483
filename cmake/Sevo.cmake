# sevo_library(<target> [DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...]
#              [TEST_WRAPPER cmd ...] [TEST_LABELS ...] [UNITY_BYTES n]
#              [PCH header ...] [TEST_PCH header ...])
#
# One static library per component: include/ is public, src/**/*.cpp is the
# library, tests/*.cpp become one GoogleTest binary registered with CTest.
# UNITY_BYTES sets the amount of source per unit of the library's own: smaller
# for a component whose sources cost more per byte than most, larger for one
# whose units cost little beyond what its precompiled header already holds.
# PCH precompiles headers that nearly every source of the library includes,
# once for the library. TEST_PCH does the same for the tests: the binary then
# gets a precompiled header of its own, the shared test set and these, in
# place of the one every other test binary shares.
function(sevo_library name)
  cmake_parse_arguments(A "" "UNITY_BYTES"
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
    sevo_unity_units(${name}_tests SEVO_TEST_UNITY units ${tests})
    add_executable(${name}_tests ${units})
    target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
                                                     ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name}_tests PRIVATE ${name} ${A_TEST_DEPS} GTest::gtest_main GTest::gmock)
    if(SEVO_TEST_PCH AND A_TEST_PCH AND SEVO_PCH)
      target_precompile_headers(${name}_tests PRIVATE ${SEVO_TEST_PCH_HEADERS} ${A_TEST_PCH})
    elseif(SEVO_TEST_PCH)
      target_precompile_headers(${name}_tests REUSE_FROM sevo_test_pch)
    endif()
    add_test(NAME ${name} COMMAND ${A_TEST_WRAPPER} $<TARGET_FILE:${name}_tests>)
    if(A_TEST_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${A_TEST_LABELS}")
    endif()
  endif()
endfunction()

# Source files are compiled a few at a time in one unit: the files of one
# component include the same headers, and most of a unit's cost is parsing
# those and generating their inline functions again. The grouping units
# include the files by paths relative to themselves, so the compiler cache
# still serves clones in other folders. `switch` names the option that turns
# grouping on; SEVO_UNITY_BYTES is the amount of source per unit.
function(sevo_unity_units target switch out)
  set(files ${ARGN})
  if(NOT ${switch})
    set(${out} ${files} PARENT_SCOPE)
    return()
  endif()
  list(SORT files)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity)
  set(units)
  set(body "")
  set(bytes 0)
  set(index 0)
  foreach(file IN LISTS files)
    # A file marked SKIP_UNITY_BUILD_INCLUSION is slow enough to be a unit of
    # its own, compiled alongside the others.
    get_source_file_property(alone ${file} SKIP_UNITY_BUILD_INCLUSION)
    if(alone)
      list(APPEND units ${file})
      continue()
    endif()
    file(SIZE ${file} size)
    # A unit holds files up to about SEVO_UNITY_BYTES of source, so units come
    # out of like size whatever the files of a component are like.
    if(bytes GREATER 0)
      math(EXPR after "${bytes} + ${size}")
      if(after GREATER SEVO_UNITY_BYTES)
        file(CONFIGURE OUTPUT ${dir}/${target}_${index}.cpp CONTENT "${body}")
        list(APPEND units ${dir}/${target}_${index}.cpp)
        math(EXPR index "${index} + 1")
        set(body "")
        set(bytes 0)
      endif()
    endif()
    file(RELATIVE_PATH rel ${dir} ${file})
    string(APPEND body "#include \"${rel}\"\n")
    math(EXPR bytes "${bytes} + ${size}")
  endforeach()
  if(bytes GREATER 0)
    file(CONFIGURE OUTPUT ${dir}/${target}_${index}.cpp CONTENT "${body}")
    list(APPEND units ${dir}/${target}_${index}.cpp)
  endif()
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
