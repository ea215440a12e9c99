# Libraries from Debian for both trees: fmt (its compiled part built once here), the header-only
# toml++ and nlohmann-json, and GoogleTest.
#
# The mingw build must not see /usr/include as a whole, so each library's own header folder
# is linked into a folder of the build tree that only those links live in.
set(VARNOKE_HEADER_LINKS "${CMAKE_BINARY_DIR}/third_party/include")
file(MAKE_DIRECTORY "${VARNOKE_HEADER_LINKS}")
foreach(dir fmt toml++ nlohmann)
  if(NOT EXISTS "/usr/include/${dir}")
    message(FATAL_ERROR "/usr/include/${dir} is missing: run scripts/install-deps")
  endif()
  file(CREATE_LINK "/usr/include/${dir}" "${VARNOKE_HEADER_LINKS}/${dir}" SYMBOLIC)
endforeach()

add_library(varnoke_fmt STATIC "${CMAKE_SOURCE_DIR}/third_party/fmt_format.cpp")
target_include_directories(varnoke_fmt SYSTEM PUBLIC "${VARNOKE_HEADER_LINKS}")

add_library(varnoke_third_party INTERFACE)
target_include_directories(varnoke_third_party SYSTEM INTERFACE "${VARNOKE_HEADER_LINKS}")
target_compile_definitions(varnoke_third_party INTERFACE TOML_EXCEPTIONS=0)
target_link_libraries(varnoke_third_party INTERFACE varnoke_fmt)

if(VARNOKE_WINDOWS)
  # GoogleTest from the sources Debian's googletest package installs, built with this toolchain.
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL SYSTEM)
else()
  find_package(GTest REQUIRED)
endif()
