# Unity build: every target created after this point compiles its sources in batches of a few
# files, so the headers they share (GoogleTest above all, the standard library, fmt, Qt) are
# parsed and their templates compiled once per batch instead of once per file. That halves the
# compile time of a fresh tree. A batch holds neighbouring files of one folder, so its files
# keep their helpers in anonymous namespaces apart only by name: two files of a folder must not
# both define a helper of the same name. Sources with compile options of their own are compiled
# alone. VARNOKE_UNITY=OFF compiles every file on its own (quicker rebuilds while editing one).
set(CMAKE_UNITY_BUILD ${VARNOKE_UNITY})
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
# GCC warns of a class with a member of a type from an anonymous namespace only when the class
# is outside the main file; in a batch every file but the batch's own is outside.
if(VARNOKE_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()
