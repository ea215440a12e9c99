# Writes the checkout's seven-digit commit, and whether its tracked files differ from that commit,
# as the header the build line reads (source_revision.h). Run at every build; the header is
# rewritten only when either changed. Files git does not track (the build tree's, say) are no
# change. Outside a checkout the commit is "unknown", with no changes.
# Usage: cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<header> -P source-revision.cmake
execute_process(COMMAND git rev-parse --short=7 HEAD WORKING_DIRECTORY "${SOURCE_DIR}"
  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE revision_failed)
set(changed 0)
if(revision_failed OR NOT revision)
  set(revision "unknown")
else()
  # Without optional locks git compares without refreshing the index, so a build never holds the
  # checkout's index lock; it still compares the contents of files whose times changed.
  execute_process(COMMAND git --no-optional-locks status --porcelain --untracked-files=no
    WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE status ERROR_QUIET RESULT_VARIABLE status_failed)
  if(status_failed OR NOT status STREQUAL "")
    set(changed 1)
  endif()
endif()
file(WRITE "${OUTPUT}.new" "// Made at every build by cmake/source-revision.cmake.\n"
  "#define VARNOKE_REVISION \"${revision}\"\n#define VARNOKE_SOURCE_CHANGED ${changed}\n")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
