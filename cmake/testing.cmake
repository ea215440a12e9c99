# varnoke_add_test(<target> SOURCES ... LIBS ... [NO_GTEST_MAIN] [NEEDS_DISPLAY])
# Linux: each GoogleTest case is its own ctest entry, so ctest -j spreads them.
# Windows: the whole binary is one ctest entry run under Wine (each Wine start costs about
# a second) in a prefix that a fixture creates once per ctest run; with NEEDS_DISPLAY it runs
# alone, on a display of its own (cmake/with-display).
include(GoogleTest)

if(VARNOKE_WINDOWS)
  set(VARNOKE_WINEPREFIX "${CMAKE_BINARY_DIR}/wineprefix")
  add_test(NAME wine_prefix COMMAND "${CMAKE_SOURCE_DIR}/cmake/wine-prefix" "${VARNOKE_WINEPREFIX}")
  set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine)
endif()

function(varnoke_add_test target)
  cmake_parse_arguments(ARG "NO_GTEST_MAIN;NEEDS_DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${ARG_SOURCES})
  if(ARG_NO_GTEST_MAIN)
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock)
  else()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest_main GTest::gmock)
  endif()
  varnoke_warnings(${target})
  if(VARNOKE_WINDOWS)
    if(ARG_NEEDS_DISPLAY)
      add_test(NAME ${target}
        COMMAND "${CMAKE_SOURCE_DIR}/cmake/with-display" "${CMAKE_SOURCE_DIR}/cmake/wine-run" $<TARGET_FILE:${target}>)
      set_tests_properties(${target} PROPERTIES RUN_SERIAL TRUE)
    else()
      add_test(NAME ${target} COMMAND ${target})
    endif()
    set_tests_properties(${target} PROPERTIES
      FIXTURES_REQUIRED wine
      ENVIRONMENT "VARNOKE_WINEPREFIX=${VARNOKE_WINEPREFIX}"
      TIMEOUT 600
      # The binaries share the prefix's registry and scratch keys: one at a time.
      RESOURCE_LOCK wine_registry)
  else()
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
  endif()
endfunction()
