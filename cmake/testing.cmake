# varnoke_add_test(<target> SOURCES ... LIBS ... [NO_GTEST_MAIN] [NEEDS_DISPLAY]
#                  [ALONE_IN_SHARDS <gtest filter>] [WINE_SHARDS <n>])
# Sets <target>_TESTS in the caller to the ctest entries it added.
# Linux: each binary runs whole in VARNOKE_TEST_SHARDS parts (GoogleTest's shards), which
# ctest -j spreads; a process per case would cost more than most cases.
# Windows: the whole binary is one ctest entry run under Wine (each Wine start costs about
# a second) in a prefix that a fixture creates once per ctest run; with WINE_SHARDS in that many
# parts (GoogleTest's shards), so that no entry's time limit depends on how many cases the binary
# holds. A part, and a binary that runs on a display of its own (NEEDS_DISPLAY,
# cmake/with-display), has a copy of the prefix to itself (varnoke_own_wine_prefix), so they all
# run side by side.
if(VARNOKE_WINDOWS)
  set(VARNOKE_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  add_test(NAME wine_prefix COMMAND "${CMAKE_SOURCE_DIR}/cmake/wine-prefix" "${VARNOKE_WINEPREFIX}")
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
endif()

# Runs a Windows test in a copy of the run's prefix of its own, which varnoke_add_wine_prefix_copies
# makes once the loopback servers are trusted.
function(varnoke_own_wine_prefix test)
  set(copy "${CMAKE_BINARY_DIR}/wineprefixes/${test}")
  set_property(GLOBAL APPEND PROPERTY VARNOKE_WINE_PREFIX_COPIES "${copy}")
  set_property(TEST ${test} APPEND PROPERTY ENVIRONMENT "VARNOKE_WINEPREFIX=${copy}")
  set_property(TEST ${test} APPEND PROPERTY FIXTURES_REQUIRED wine_copies)
endfunction()

# The fixture that copies the prefix for every test given one above; every Wine test starts after
# it, so the prefix rests while it is copied. Called once every test is added.
function(varnoke_add_wine_prefix_copies)
  get_property(copies GLOBAL PROPERTY VARNOKE_WINE_PREFIX_COPIES)
  add_test(NAME wine_prefix_copies
    COMMAND "${CMAKE_SOURCE_DIR}/cmake/wine-prefix-copies" "${VARNOKE_WINEPREFIX}" ${copies})
  set_tests_properties(wine_prefix_copies PROPERTIES FIXTURES_SETUP wine_copies
    FIXTURES_REQUIRED "wine;https_server;speed_server" RESOURCE_LOCK wine_registry)
endfunction()

function(varnoke_add_test target)
  cmake_parse_arguments(ARG "NO_GTEST_MAIN;NEEDS_DISPLAY" "ALONE_IN_SHARDS;WINE_SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  if(ARG_NO_GTEST_MAIN)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  varnoke_warnings(${target})
  # The tests' own code is compiled for a quick build, the code they test with the tree's flags:
  # unoptimised, but lightly optimised for mingw, whose linker takes ten times as long over
  # unoptimised objects. GoogleTest and the standard headers every test file uses are parsed once
  # per target.
  if(VARNOKE_WINDOWS)
    target_compile_options(${target} PRIVATE -O1)
  else()
    target_compile_options(${target} PRIVATE -O0)
  endif()
  target_precompile_headers(${target} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <algorithm> <cstdint>
    <filesystem> <functional> <map> <memory> <optional> <set> <string> <string_view> <vector>)
  if(VARNOKE_WINDOWS)
    set(command ${CMAKE_SOURCE_DIR}/cmake/wine-run $<TARGET_FILE:${target}>)
    if(ARG_NEEDS_DISPLAY)
      list(PREPEND command "${CMAKE_SOURCE_DIR}/cmake/with-display")
    endif()
    set(tests "")
    if(ARG_WINE_SHARDS GREATER 1)
      math(EXPR last "${ARG_WINE_SHARDS} - 1")
      foreach(shard RANGE ${last})
        add_test(NAME ${target}_part${shard} COMMAND ${command})
        set_property(TEST ${target}_part${shard} APPEND PROPERTY ENVIRONMENT
          "GTEST_TOTAL_SHARDS=${ARG_WINE_SHARDS}" "GTEST_SHARD_INDEX=${shard}")
        varnoke_own_wine_prefix(${target}_part${shard})
        list(APPEND tests ${target}_part${shard})
      endforeach()
    elseif(ARG_NEEDS_DISPLAY)
      add_test(NAME ${target} COMMAND ${command})
      varnoke_own_wine_prefix(${target})
      set(tests ${target})
    else()
      # The binaries that share the prefix keep their registry scratch keys under a key of their own.
      add_test(NAME ${target} COMMAND ${target})
      set_property(TEST ${target} APPEND PROPERTY ENVIRONMENT "VARNOKE_WINEPREFIX=${VARNOKE_WINEPREFIX}")
      set_property(TEST ${target} APPEND PROPERTY FIXTURES_REQUIRED wine_copies)
      set(tests ${target})
    endif()
    # They start once the loopback test servers are up and trusted, so no other Wine program
    # runs while their certificates go into the prefix.
    set_property(TEST ${tests} APPEND PROPERTY FIXTURES_REQUIRED wine https_server speed_server)
    set_tests_properties(${tests} PROPERTIES TIMEOUT 600)
    set(${target}_TESTS ${tests} PARENT_SCOPE)
  else()
    # Cases matching ALONE_IN_SHARDS (whose timing the sanitizers' slowdown upsets when other
    # tests share the cores) run in an entry of their own with nothing beside it.
    set(rest "")
    if(ARG_ALONE_IN_SHARDS)
      set(rest "--gtest_filter=-${ARG_ALONE_IN_SHARDS}")
      add_test(NAME ${target}_alone COMMAND ${target} --gtest_filter=${ARG_ALONE_IN_SHARDS})
      set_tests_properties(${target}_alone PROPERTIES RUN_SERIAL TRUE)
    endif()
    math(EXPR last "${VARNOKE_TEST_SHARDS} - 1")
    foreach(shard RANGE ${last})
      add_test(NAME ${target}_shard${shard} COMMAND ${target} ${rest})
      set_tests_properties(${target}_shard${shard} PROPERTIES ENVIRONMENT
        "GTEST_TOTAL_SHARDS=${VARNOKE_TEST_SHARDS};GTEST_SHARD_INDEX=${shard};QT_QPA_PLATFORM=offscreen")
    endforeach()
  endif()
endfunction()
