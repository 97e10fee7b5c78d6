# Windows-side tests run under Wine. One throwaway prefix and one virtual
# display serve the whole test run (a new prefix costs about ten seconds);
# they are made by the wine_setup fixture and torn down by wine_cleanup.
set(QV_WINE_ROOT ${CMAKE_BINARY_DIR}/wine-run)
set(QV_WINE_SCRIPTS ${CMAKE_SOURCE_DIR}/tests/win)

add_test(NAME wine_setup COMMAND ${QV_WINE_SCRIPTS}/wine-setup.sh)
add_test(NAME wine_cleanup COMMAND ${QV_WINE_SCRIPTS}/wine-cleanup.sh)
set_tests_properties(wine_setup PROPERTIES FIXTURES_SETUP wine TIMEOUT 180
  ENVIRONMENT "QV_WINE_ROOT=${QV_WINE_ROOT}")
set_tests_properties(wine_cleanup PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60
  ENVIRONMENT "QV_WINE_ROOT=${QV_WINE_ROOT}")

# qv_add_wine_test(<target> [ARGS ...] [LOCKS ...])
# Registers one CTest test that runs the whole program under Wine. Tests that
# show windows, boxes or take the single-instance mutex share the "desktop"
# lock, since they would see each other's windows.
function(qv_add_wine_test target)
  cmake_parse_arguments(ARG "" "" "ARGS;LOCKS" ${ARGN})
  add_test(NAME ${target} COMMAND ${target} ${ARG_ARGS})
  set_tests_properties(${target} PROPERTIES
    FIXTURES_REQUIRED wine
    TIMEOUT 900
    ENVIRONMENT "QV_WINE_ROOT=${QV_WINE_ROOT}")
  if(ARG_LOCKS)
    set_tests_properties(${target} PROPERTIES RESOURCE_LOCK "${ARG_LOCKS}")
  endif()
endfunction()

# qv_wine_test_program(<name> SOURCES <file>... [LIBS <lib>...]
#                      [DEFINES <def>...] [INCLUDES <dir>...]
#                      [DEPENDS <target>...] [ARGS <arg>...] [LOCKS <lock>...]
#                      [OWN_MAIN] [NO_TEST])
# Builds one test program the way every Wine test is built: linked statically
# against LIBS and then GoogleTest's main, with all warnings fatal; DEPENDS
# names the programs it starts, which are built first. It is registered with
# qv_add_wine_test, given ARGS and LOCKS. OWN_MAIN leaves GoogleTest's main
# out for a program that brings its own; NO_TEST only builds the program, for
# a test registered in a way of its own.
function(qv_wine_test_program name)
  cmake_parse_arguments(ARG "OWN_MAIN;NO_TEST" ""
    "SOURCES;LIBS;DEFINES;INCLUDES;DEPENDS;ARGS;LOCKS" ${ARGN})
  if(NOT ARG_SOURCES OR ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "qv_wine_test_program(${name}): needs SOURCES; "
      "does not know: ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  add_executable(${name} ${ARG_SOURCES})
  if(NOT ARG_OWN_MAIN)
    list(APPEND ARG_LIBS ${QV_GTEST_MAIN})
  endif()
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -static)
  if(ARG_DEFINES)
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
  endif()
  if(ARG_INCLUDES)
    target_include_directories(${name} PRIVATE ${ARG_INCLUDES})
  endif()
  if(ARG_DEPENDS)
    add_dependencies(${name} ${ARG_DEPENDS})
  endif()
  qv_warnings(${name})
  if(NOT ARG_NO_TEST)
    qv_add_wine_test(${name} ARGS ${ARG_ARGS} LOCKS ${ARG_LOCKS})
  endif()
endfunction()
