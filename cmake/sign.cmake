# cmake -DFILE=<program> -DSIGN_CERT=<cert.pem> -DSIGN_KEY=<key.pem> [-DTIMESTAMP_URL=<url>] -P sign.cmake
# Signs the program in place (osslsigncode, SHA-256). With TIMESTAMP_URL the signature carries
# an RFC 3161 timestamp from that server, so it stays valid after the certificate expires; a
# server that gives none fails the signing and leaves the file as it was.
foreach(name FILE SIGN_CERT SIGN_KEY)
  if(NOT DEFINED ${name} OR "${${name}}" STREQUAL "")
    message(FATAL_ERROR "sign.cmake needs -D${name}=...")
  endif()
endforeach()
set(timestamp "")
if(TIMESTAMP_URL)
  set(timestamp -ts "${TIMESTAMP_URL}")
endif()
execute_process(COMMAND osslsigncode sign -certs "${SIGN_CERT}" -key "${SIGN_KEY}" -h sha256 -n Varnoke ${timestamp}
                        -in "${FILE}" -out "${FILE}.signed"
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(failed)
  file(REMOVE "${FILE}.signed")
  message(FATAL_ERROR "sign.cmake: signing ${FILE} failed: ${output}${errors}")
endif()
file(RENAME "${FILE}.signed" "${FILE}")
