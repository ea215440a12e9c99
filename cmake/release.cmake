# cmake -DPROGRAM=<varnoke.exe> -DUPDATER=<varnoke-updater.exe> -DVERSION=<version> -DOUTPUT=<folder>
#       -DOBJCOPY=<objcopy> [-DSIGN_CERT=<cert.pem> -DSIGN_KEY=<key.pem>] [-DNOTES=<file>]
#       [-DNOTICES=<THIRD-PARTY-NOTICES.txt>] -P release.cmake
# Makes the release files in OUTPUT (emptied first): both programs without their debug
# information, which goes beside each as <file>.debug (the program names it, so a debugger
# finds it); both signed with the certificate when one is given; and releases.json, the list
# of versions that the update check reads, with this version, its notes and the package
# varnoke.exe by size and SHA-256.
foreach(name PROGRAM UPDATER VERSION OUTPUT OBJCOPY)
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

file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")
foreach(name IN ITEMS varnoke.exe varnoke-updater.exe)
  if(name STREQUAL "varnoke.exe")
    set(input "${PROGRAM}")
  else()
    set(input "${UPDATER}")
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
  if(SIGN_CERT)
    run(osslsigncode sign -certs "${SIGN_CERT}" -key "${SIGN_KEY}" -n Varnoke -in "${released}" -out "${released}.signed")
    file(RENAME "${released}.signed" "${released}")
  endif()
endforeach()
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
