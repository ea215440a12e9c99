# cmake -DPROGRAM=<varnoke.exe> -DUPDATER=<varnoke-updater.exe> -DSETUP=<varnoke-setup.exe>
#       -DVERSION=<version> -DOUTPUT=<folder> -DOBJCOPY=<objcopy> [-DSIGN_CERT=<cert.pem> -DSIGN_KEY=<key.pem>
#       [-DTIMESTAMP_URL=<RFC 3161 server>]] [-DNOTES=<file>] [-DNOTICES=<THIRD-PARTY-NOTICES.txt>] -P release.cmake
# Makes the release files in OUTPUT (emptied first): the three programs without their debug
# information, which goes beside each as <file>.debug (the program names it, so a debugger
# finds it); each signed with the certificate when one is given (cmake/sign.cmake: timestamped
# by the server when one is given, else the signatures end with the certificate), the setup carrying the two
# signed programs (appended before it is signed, with their index; settings/installation.h);
# and releases.json, the list of versions that the update check reads, with this version, its
# notes and the package varnoke.exe by size and SHA-256.
foreach(name PROGRAM UPDATER SETUP VERSION OUTPUT OBJCOPY)
  if(NOT DEFINED ${name} OR "${${name}}" STREQUAL "")
    message(FATAL_ERROR "release.cmake needs -D${name}=...")
  endif()
endforeach()
if(NOT VERSION MATCHES "^[0-9A-Za-z.+-]+$")
  message(FATAL_ERROR "release.cmake: \"${VERSION}\" is not a version")
endif()
if((SIGN_CERT AND NOT SIGN_KEY) OR (SIGN_KEY AND NOT SIGN_CERT))
  message(FATAL_ERROR "release.cmake: signing needs both SIGN_CERT and SIGN_KEY")
endif()

# run(<command...>): stops the release on a failure.
function(run)
  execute_process(COMMAND ${ARGV} RESULT_VARIABLE failed ERROR_VARIABLE errors OUTPUT_QUIET)
  if(failed)
    list(JOIN ARGV " " line)
    message(FATAL_ERROR "release.cmake: ${line} failed: ${errors}")
  endif()
endfunction()

if(SIGN_CERT AND NOT TIMESTAMP_URL)
  message(NOTICE "release.cmake: no timestamp server (-DVARNOKE_TIMESTAMP_URL=<url>), so the signatures end when "
                 "the signing certificate expires: Windows then reads the programs as unsigned.")
endif()

# sign(<file>): signs the file in place when a certificate is given.
function(sign file)
  if(SIGN_CERT)
    run("${CMAKE_COMMAND}" "-DFILE=${file}" "-DSIGN_CERT=${SIGN_CERT}" "-DSIGN_KEY=${SIGN_KEY}"
        "-DTIMESTAMP_URL=${TIMESTAMP_URL}" -P "${CMAKE_CURRENT_LIST_DIR}/sign.cmake")
  endif()
endfunction()

file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
foreach(name IN ITEMS varnoke.exe varnoke-updater.exe varnoke-setup.exe)
  if(name STREQUAL "varnoke.exe")
    set(input "${PROGRAM}")
  elseif(name STREQUAL "varnoke-updater.exe")
    set(input "${UPDATER}")
  else()
    set(input "${SETUP}")
  endif()
  set(released "${OUTPUT}/${name}")
  # The debug information alone, then the program without it (and without its symbol table),
  # naming its debug file.
  run("${OBJCOPY}" --only-keep-debug "${input}" "${released}.debug")
  execute_process(COMMAND "${OBJCOPY}" --strip-all "--add-gnu-debuglink=${name}.debug" "${input}" "${released}"
                  WORKING_DIRECTORY "${OUTPUT}" RESULT_VARIABLE failed ERROR_VARIABLE errors)
  if(failed)
    message(FATAL_ERROR "release.cmake: stripping ${name} failed: ${errors}")
  endif()
  if(NOT name STREQUAL "varnoke-setup.exe")
    sign("${released}")
  endif()
endforeach()

# The setup carries the two signed programs, found by the index after them, and is signed last.
set(setup "${OUTPUT}/varnoke-setup.exe")
file(SIZE "${setup}" offset)
set(index "varnoke-setup 1\nversion ${VERSION}\n")
foreach(name IN ITEMS varnoke.exe varnoke-updater.exe)
  file(SIZE "${OUTPUT}/${name}" size)
  file(SHA256 "${OUTPUT}/${name}" sha256)
  string(APPEND index "file ${name} ${offset} ${size} ${sha256}\n")
  math(EXPR offset "${offset} + ${size}")
endforeach()
string(LENGTH "${index}" index_length)
string(LENGTH "${index_length}" digits)
math(EXPR padding_length "10 - ${digits}")
string(REPEAT "0" ${padding_length} padding)
execute_process(COMMAND "${CMAKE_COMMAND}" -E cat "${setup}" "${OUTPUT}/varnoke.exe" "${OUTPUT}/varnoke-updater.exe"
                OUTPUT_FILE "${setup}.carrying" RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "release.cmake: appending the package to the setup failed")
endif()
file(APPEND "${setup}.carrying" "${index}varnoke-setup-index ${padding}${index_length}\n")
file(RENAME "${setup}.carrying" "${setup}")
sign("${setup}")
if(NOTICES)
  file(COPY "${NOTICES}" DESTINATION "${OUTPUT}")
endif()

# json_text(<var> <text>): the text as a JSON string.
function(json_text var text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "\"" "\\\"" text "${text}")
  string(REPLACE "\n" "\\n" text "${text}")
  string(REPLACE "\r" "\\r" text "${text}")
  string(REPLACE "\t" "\\t" text "${text}")
  set(${var} "\"${text}\"" PARENT_SCOPE)
endfunction()

set(notes "")
if(NOTES)
  file(READ "${NOTES}" notes)
  string(STRIP "${notes}" notes)
endif()
json_text(notes "${notes}")
file(SIZE "${OUTPUT}/varnoke.exe" size)
file(SHA256 "${OUTPUT}/varnoke.exe" sha256)
file(WRITE "${OUTPUT}/releases.json" "{
  \"releases\": [
    {
      \"version\": \"${VERSION}\",
      \"notes\": ${notes},
      \"package\": \"varnoke.exe\",
      \"size\": ${size},
      \"sha256\": \"${sha256}\"
    }
  ]
}
")
