# varnoke_add_test(<target> SOURCES ... LIBS ... [NO_GTEST_MAIN] [NEEDS_DISPLAY]
#                  [ALONE_IN_SHARDS <gtest filter>] [WINE_SHARDS <n>])
# Sets <target>_TESTS in the caller to the ctest entries it added.
# Linux: each GoogleTest case is its own ctest entry, so ctest -j spreads them; with
# VARNOKE_TEST_SHARDS set, each binary runs in that many shards instead.
# Windows: the whole binary is one ctest entry run under Wine (each Wine start costs about
# a second) in a prefix that a fixture creates once per ctest run; with NEEDS_DISPLAY it runs
# alone, on a display of its own (cmake/with-display), and with WINE_SHARDS in that many parts,
# one after another, so that no entry's time limit depends on how many cases the binary holds.
include(GoogleTest)

if(VARNOKE_WINDOWS)
  set(VARNOKE_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  add_test(NAME wine_prefix COMMAND "${CMAKE_SOURCE_DIR}/cmake/wine-prefix" "${VARNOKE_WINEPREFIX}")
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
endif()

function(varnoke_add_test target)
  cmake_parse_arguments(ARG "NO_GTEST_MAIN;NEEDS_DISPLAY" "ALONE_IN_SHARDS;WINE_SHARDS" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  if(ARG_NO_GTEST_MAIN)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  varnoke_warnings(${target})
  if(VARNOKE_WINDOWS)
    set(tests ${target})
    if(ARG_NEEDS_DISPLAY AND ARG_WINE_SHARDS GREATER 1)
      set(tests "")
      math(EXPR last "${ARG_WINE_SHARDS} - 1")
      foreach(shard RANGE ${last})
        add_test(NAME ${target}_part${shard}
          COMMAND "${CMAKE_SOURCE_DIR}/cmake/with-display" "${CMAKE_SOURCE_DIR}/cmake/wine-run" $<TARGET_FILE:${target}>)
        set_tests_properties(${target}_part${shard} PROPERTIES RUN_SERIAL TRUE)
        set_property(TEST ${target}_part${shard} APPEND PROPERTY ENVIRONMENT
          "GTEST_TOTAL_SHARDS=${ARG_WINE_SHARDS}" "GTEST_SHARD_INDEX=${shard}")
        list(APPEND tests ${target}_part${shard})
      endforeach()
    elseif(ARG_NEEDS_DISPLAY)
      add_test(NAME ${target}
        COMMAND "${CMAKE_SOURCE_DIR}/cmake/with-display" "${CMAKE_SOURCE_DIR}/cmake/wine-run" $<TARGET_FILE:${target}>)
      set_tests_properties(${target} PROPERTIES RUN_SERIAL TRUE)
    else()
      add_test(NAME ${target} COMMAND ${target})
    endif()
    # The binaries share the prefix; each keeps its registry scratch keys under a key of its own.
    # They start once the loopback test servers are up and trusted, so no other Wine program
    # runs while their certificates go into the prefix.
    set_tests_properties(${tests} PROPERTIES
      FIXTURES_REQUIRED "wine;https_server;speed_server"
      TIMEOUT 600)
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT "VARNOKE_WINEPREFIX=${VARNOKE_WINEPREFIX}")
    set(${target}_TESTS ${tests} PARENT_SCOPE)
  elseif(VARNOKE_TEST_SHARDS GREATER 0)
    # Sanitizer tree: starting one instrumented process per case costs more than the cases, so
    # the binary runs whole, in shards. Cases matching ALONE_IN_SHARDS (whose timing the
    # sanitizers' slowdown upsets when other tests share the cores) run in an entry of their
    # own with nothing beside it.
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
        "GTEST_TOTAL_SHARDS=${VARNOKE_TEST_SHARDS};GTEST_SHARD_INDEX=${shard}")
    endforeach()
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
