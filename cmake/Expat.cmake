# expat compiled from Debian's source package for the Windows build: scripts/fetch-windows-deps.sh
# unpacks it with Debian's patches applied, and this builds its library as Debian configures
# its own (the DTD and namespace code in, 1024 bytes of context kept, allocation tracking on
# through XML_GE), so both platforms read XML with the same processor. Entropy for its hash
# salt comes from rand_s on Windows.
enable_language(C)
set(expat_lib ${TILLBRIDGE_EXPAT_SOURCE_DIR}/expat/lib)
if(NOT EXISTS ${expat_lib}/xmlparse.c)
    message(FATAL_ERROR "No expat source in ${TILLBRIDGE_EXPAT_SOURCE_DIR}: run scripts/fetch-windows-deps.sh")
endif()
set(expat_config ${CMAKE_BINARY_DIR}/expat-config)
file(WRITE ${expat_config}/expat_config.h.new [=[
#ifndef EXPAT_CONFIG_H
#define EXPAT_CONFIG_H 1
#define BYTEORDER 1234
#define HAVE_FCNTL_H 1
#define HAVE_INTTYPES_H 1
#define HAVE_STDINT_H 1
#define HAVE_STDLIB_H 1
#define HAVE_STRING_H 1
#define HAVE_SYS_STAT_H 1
#define HAVE_SYS_TYPES_H 1
#define PACKAGE "expat"
#define STDC_HEADERS 1
#define XML_CONTEXT_BYTES 1024
#define XML_DTD 1
#define XML_NS 1
#endif
]=])
configure_file(${expat_config}/expat_config.h.new ${expat_config}/expat_config.h COPYONLY)
add_library(expat STATIC ${expat_lib}/xmlparse.c ${expat_lib}/xmlrole.c ${expat_lib}/xmltok.c)
target_include_directories(expat SYSTEM PUBLIC ${expat_lib} PRIVATE ${expat_config})
target_compile_definitions(expat PUBLIC XML_STATIC PRIVATE XML_GE=1)
target_compile_options(expat PRIVATE -w)  # not our code: its warnings are not ours to fix
add_library(EXPAT::EXPAT ALIAS expat)
