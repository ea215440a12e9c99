# How the Windows programs load Windows' libraries: a library that is not a KnownDLL is looked
# for in System32 only, never beside the program, whose folder other programs of the user can
# write (and the setup runs from Downloads).
# - The programs link those libraries through delay-load import libraries, made here from
#   mingw-w64's import libraries, so none of them is loaded when the program starts; each is
#   loaded by name at its first call.
# - engine/src/sys/library_search_win.cpp, linked into each program, sets the process's library
#   search to System32 in a TLS callback, before the C runtime and any static constructor: the
#   libraries loaded at first call, and their own dependencies, are then looked for there only.
# The release files' tests (app/tests/console/release_files_test.cpp) fail on a library a program
# imports at start that is not a KnownDLL (a new one goes on this list), and on a program that
# loads a library of one of these names planted beside it.
set(varnoke_delay_loaded authz bcrypt crypt32 d2d1 d3d11 d3d9 dnsapi dwmapi dwrite dxgi iphlpapi mpr netapi32
    secur32 userenv version winhttp winmm winspool wintrust wtsapi32)

if(NOT CMAKE_DLLTOOL OR NOT CMAKE_NM)
  message(FATAL_ERROR "The Windows tree needs mingw-w64's dlltool and nm to make delay-load import libraries")
endif()
set(varnoke_delay_libraries "${CMAKE_BINARY_DIR}/delay-load")
set(varnoke_delay_library_files "")
# Their file names (VERSION.dll ...), for the test that plants libraries of those names.
set(varnoke_delay_loaded_files "")
file(MAKE_DIRECTORY "${varnoke_delay_libraries}")
foreach(library IN LISTS varnoke_delay_loaded)
  find_library(VARNOKE_IMPORT_LIBRARY_${library} NAMES lib${library}.a REQUIRED NO_CACHE)
  set(import_library "${VARNOKE_IMPORT_LIBRARY_${library}}")
  execute_process(COMMAND "${CMAKE_DLLTOOL}" --identify "${import_library}"
    OUTPUT_VARIABLE dll_name OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  list(APPEND varnoke_delay_loaded_files "${dll_name}")
  set(delay_library "${varnoke_delay_libraries}/lib${library}.a")
  list(APPEND varnoke_delay_library_files "${delay_library}")
  if(EXISTS "${delay_library}" AND NOT "${import_library}" IS_NEWER_THAN "${delay_library}"
     AND NOT "${CMAKE_CURRENT_LIST_FILE}" IS_NEWER_THAN "${delay_library}")
    continue()
  endif()
  # The library's functions as the import library names them (its data cannot be loaded late and
  # is left out).
  execute_process(COMMAND "${CMAKE_NM}" --defined-only "${import_library}"
    OUTPUT_VARIABLE symbols COMMAND_ERROR_IS_FATAL ANY)
  string(REGEX MATCHALL "[0-9a-f]+ T [^\n]+" functions "${symbols}")
  list(TRANSFORM functions REPLACE "^[0-9a-f]+ T " "")
  list(REMOVE_DUPLICATES functions)
  list(JOIN functions "\n" exports)
  set(definition "${varnoke_delay_libraries}/${library}.def")
  file(WRITE "${definition}" "LIBRARY \"${dll_name}\"\nEXPORTS\n${exports}\n")
  execute_process(COMMAND "${CMAKE_DLLTOOL}" --def "${definition}" --dllname "${dll_name}"
                          --output-delaylib "${delay_library}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

add_library(varnoke_library_search OBJECT "${CMAKE_SOURCE_DIR}/engine/src/sys/library_search_win.cpp")
varnoke_warnings(varnoke_library_search)

# varnoke_system_libraries_only(<target>...): each Windows program links the delay-load import
# libraries ahead of mingw-w64's, and the TLS callback that keeps the search to System32.
function(varnoke_system_libraries_only)
  foreach(target IN LISTS ARGN)
    target_link_directories(${target} PRIVATE "${varnoke_delay_libraries}")
    target_link_libraries(${target} PRIVATE varnoke_library_search)
    set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${varnoke_delay_library_files})
  endforeach()
endfunction()
