# Unity build: every target created after this point compiles its sources in batches of eight
# neighbouring files, so the headers they share (GoogleTest above all, Qt, the standard library,
# fmt) are parsed and their templates compiled once per batch instead of once per file; that
# halves the compile time of a fresh tree. Batches cut across folder boundaries and move when a
# file is added, so within a folder no two files may define a file-local helper (anonymous
# namespace) of the same name. Sources with compile options of their own are compiled alone, as
# is any marked SKIP_UNITY_BUILD_INCLUSION. VARNOKE_UNITY=OFF compiles every file on its own
# (quicker rebuilds while editing one file).
set(CMAKE_UNITY_BUILD ${VARNOKE_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 16)

# GCC warns of a class with a member of a type from an anonymous namespace only when the class
# is outside the main file; in a batch every file but the batch's own is outside.
if(VARNOKE_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()
