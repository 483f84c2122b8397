# The headless runner's and the simulator's libraries in a Windows build: yaml-cpp and RE2 (the
# runner's scenarios, the simulator's rules) and the runner's libarchive compiled from Debian's
# source packages (scripts/fetch-windows-deps.sh), zlib from Debian's libz-mingw-w64-dev,
# CLI11's headers. Each source tree is added EXCLUDE_FROM_ALL with its tests, tools and optional
# codecs off, so a build compiles only the library targets that are linked.
# Defines yaml-cpp, tillbridge_re2, LibArchive::LibArchive and CLI11::CLI11.

foreach(dep YAMLCPP RE2 LIBARCHIVE)
    set(TILLBRIDGE_${dep}_SOURCE_DIR "" CACHE PATH "Source tree of the runner's ${dep} (Windows)")
    if(NOT EXISTS "${TILLBRIDGE_${dep}_SOURCE_DIR}/CMakeLists.txt")
        message(FATAL_ERROR "No source in '${TILLBRIDGE_${dep}_SOURCE_DIR}' for the runner's "
                            "${dep}: run scripts/fetch-windows-deps.sh")
    endif()
endforeach()

# Not our code: their warnings are not ours to fix, and none of their own targets beyond the
# libraries is built.
set(YAML_CPP_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(YAML_CPP_BUILD_TOOLS OFF CACHE BOOL "" FORCE)
set(YAML_CPP_BUILD_CONTRIB OFF CACHE BOOL "" FORCE)
set(YAML_CPP_INSTALL OFF CACHE BOOL "" FORCE)
set(YAML_BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
add_subdirectory(${TILLBRIDGE_YAMLCPP_SOURCE_DIR} ${PROJECT_BINARY_DIR}/deps/yaml-cpp
                 EXCLUDE_FROM_ALL SYSTEM)
target_compile_options(yaml-cpp PRIVATE -w)

set(RE2_BUILD_TESTING OFF CACHE BOOL "" FORCE)
add_subdirectory(${TILLBRIDGE_RE2_SOURCE_DIR} ${PROJECT_BINARY_DIR}/deps/re2 EXCLUDE_FROM_ALL SYSTEM)
target_compile_options(re2 PRIVATE -w)
add_library(tillbridge_re2 INTERFACE)
target_link_libraries(tillbridge_re2 INTERFACE re2)
target_include_directories(tillbridge_re2 SYSTEM INTERFACE ${TILLBRIDGE_RE2_SOURCE_DIR})

# libarchive with gzip (zlib, linked statically) and nothing else: the evidence pack is a
# pax tar.gz.
find_library(TILLBRIDGE_STATIC_ZLIB NAMES libz.a REQUIRED)
set(ZLIB_LIBRARY ${TILLBRIDGE_STATIC_ZLIB} CACHE FILEPATH "" FORCE)
foreach(off TAR CPIO CAT TEST INSTALL WERROR ACL XATTR ICONV OPENSSL CNG MBEDTLS NETTLE LIBB2 LZ4
        LZO LZMA ZSTD BZip2 LIBXML2 EXPAT)
    set(ENABLE_${off} OFF CACHE BOOL "" FORCE)
endforeach()
set(ENABLE_ZLIB ON CACHE BOOL "" FORCE)
set(POSIX_REGEX_LIB NONE CACHE STRING "" FORCE)  # only its programs use it
add_subdirectory(${TILLBRIDGE_LIBARCHIVE_SOURCE_DIR} ${PROJECT_BINARY_DIR}/deps/libarchive
                 EXCLUDE_FROM_ALL SYSTEM)
target_compile_options(archive_static PRIVATE -w)
add_library(LibArchive::LibArchive INTERFACE IMPORTED)
target_link_libraries(LibArchive::LibArchive INTERFACE archive_static)
target_include_directories(LibArchive::LibArchive SYSTEM INTERFACE
                           ${TILLBRIDGE_LIBARCHIVE_SOURCE_DIR}/libarchive)
target_compile_definitions(LibArchive::LibArchive INTERFACE LIBARCHIVE_STATIC)

# Header-only: its headers copied alone by scripts/fetch-windows-deps.sh.
if(NOT TARGET CLI11::CLI11)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${TILLBRIDGE_CLI11_INCLUDE_DIR})
endif()
