# sevo_library(<target> [DEPS ...] [PRIVATE_DEPS ...] [TEST_DEPS ...]
#              [TEST_WRAPPER cmd ...] [TEST_LABELS ...])
#
# One static library per component: include/ is public, src/**/*.cpp is the
# library, tests/*.cpp become one GoogleTest binary registered with CTest.
function(sevo_library name)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS;TEST_DEPS;TEST_WRAPPER;TEST_LABELS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
                                       PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${A_DEPS} Threads::Threads PRIVATE ${A_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${name} INTERFACE ${A_DEPS} Threads::Threads)
  endif()
  set_property(GLOBAL APPEND PROPERTY SEVO_LIBRARIES ${name})

  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(SEVO_TESTS AND tests)
    add_executable(${name}_tests ${tests})
    target_include_directories(${name}_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests
                                                     ${CMAKE_CURRENT_SOURCE_DIR}/src)
    target_link_libraries(${name}_tests PRIVATE ${name} ${A_TEST_DEPS} GTest::gtest_main GTest::gmock)
    add_test(NAME ${name} COMMAND ${A_TEST_WRAPPER} $<TARGET_FILE:${name}_tests>)
    if(A_TEST_LABELS)
      set_tests_properties(${name} PROPERTIES LABELS "${A_TEST_LABELS}")
    endif()
  endif()
endfunction()

# pkg-config modules as imported targets: sevo_pkg(GTK gtk4) gives PkgConfig::GTK.
macro(sevo_pkg var)
  if(NOT TARGET PkgConfig::${var})
    pkg_check_modules(${var} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  endif()
endmacro()
