# Whether this tree builds the Qt Quick window: VARNOKE_WINDOW_BUILT. The Linux tree needs Debian's
# Qt whenever VARNOKE_WINDOW is on. The Windows tree builds the window when it finds a Qt for
# mingw-w64 (cmake/mingw-w64.cmake looks for one) and otherwise builds the console program alone,
# saying so here.
set(VARNOKE_WINDOW_BUILT OFF)
if(VARNOKE_WINDOW)
  if(VARNOKE_WINDOWS)
    find_package(Qt6 6.4 QUIET COMPONENTS Core Gui Qml Quick QuickControls2 Svg Test Widgets)
    if(Qt6_FOUND)
      set(VARNOKE_WINDOW_BUILT ON)
    else()
      message(NOTICE "No Qt for mingw-w64 at ${VARNOKE_QT_MINGW} (run scripts/install-deps or set VARNOKE_QT_MINGW): this Windows tree builds without the window.")
    endif()
  else()
    find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Qml Quick QuickControls2 Svg Test Widgets DBus)
    set(VARNOKE_WINDOW_BUILT ON)
  endif()
endif()
# scripts/test reads it back from the cache.
set(VARNOKE_WINDOW_BUILT ${VARNOKE_WINDOW_BUILT} CACHE INTERNAL "Whether this tree builds the window")
