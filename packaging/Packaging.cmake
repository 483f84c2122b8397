# What `cmake --install` puts where, and the Debian package CPack builds from it. Included from
# the top-level CMakeLists.txt after every installed target exists. Test controls, tests,
# benchmarks and fuzzers have no install rules and stay out of the package.

install(TARGETS tillbridge-console tillbridge-run tillgate-sim
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The menu entry's launcher: the console in the user's data folder, with a simulator beside it.
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/tillbridge-launch DESTINATION ${CMAKE_INSTALL_BINDIR})
# The control plug-in sits in a private library directory: the console loads it by path and no
# other program should find it on the loader's search path.
install(TARGETS hlvEMVX LIBRARY DESTINATION ${TILLBRIDGE_INSTALL_PLUGINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/tillbridge/control.h
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tillbridge)
# The simulator's default rules, data it reads at every start (by the path from bindir).
install(FILES ${PROJECT_SOURCE_DIR}/sim/rules/default.yaml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/tillbridge/rules)

install(FILES ${CMAKE_CURRENT_LIST_DIR}/tillbridge-console.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/tillbridge-console.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages and the changelog are shipped as gzip -9n makes them (no name, no time stamp), as
# Debian wants them; the pages carry the project's version.
function(tillbridge_install_gzipped source destination)
    get_filename_component(name ${source} NAME)
    set(configured ${PROJECT_BINARY_DIR}/packaging/${name})
    configure_file(${source} ${configured} @ONLY)
    execute_process(COMMAND gzip -9n -c ${configured} OUTPUT_FILE ${configured}.gz
                    RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "gzip ${configured} failed: ${status}")
    endif()
    install(FILES ${configured}.gz DESTINATION ${destination})
endfunction()
foreach(program tillbridge-console tillbridge-launch tillbridge-run tillgate-sim)
    tillbridge_install_gzipped(${CMAKE_CURRENT_LIST_DIR}/man/${program}.1
                               ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

# The package's changelog must start with an entry for the version being built.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog changelog_top LIMIT_COUNT 1)
string(REPLACE "." "\\." version_pattern ${PROJECT_VERSION})
if(NOT changelog_top MATCHES "^${PROJECT_NAME} \\(${version_pattern}\\) ")
    message(FATAL_ERROR "packaging/changelog: the latest entry is not for version "
                        "${PROJECT_VERSION}; add one")
endif()
tillbridge_install_gzipped(${CMAKE_CURRENT_LIST_DIR}/changelog ${CMAKE_INSTALL_DOCDIR})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The documents keep their places relative to the README, so its links and pictures resolve.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs
        FILES_MATCHING PATTERN "*.md" PATTERN "*.png" PATTERN "*.c")

set(tillbridge_maintainer "Tillbridge developers <developers@tillbridge.invalid>")
set(TILLBRIDGE_PACKAGE_MAINTAINER "${tillbridge_maintainer}"
    CACHE STRING "The Maintainer line of the Debian package")
# Trees configured before the project had an address keep the old placeholder in their cache.
if(TILLBRIDGE_PACKAGE_MAINTAINER STREQUAL "Tillbridge maintainers <tillbridge@example.org>")
    set_property(CACHE TILLBRIDGE_PACKAGE_MAINTAINER PROPERTY VALUE "${tillbridge_maintainer}")
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tillbridge)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tillbridge")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop test console for EMV card payments")
# The extended description in lines of at most 80 columns, as Debian wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "The Tillbridge console composes payment requests from its window's fields,\n"
    "runs them through a payment control plug-in and shows the replies, receipts\n"
    "and pad status. The package also holds tillgate-sim, a checkout server\n"
    "simulator, its stand-in control, and tillbridge-run, which runs YAML scenario\n"
    "files headless against the simulator.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Stripped after staging by our own script, which also drops the sections CMake's strip keeps.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/StripStaged.cmake)
set(CPACK_TILLBRIDGE_STRIP "${CMAKE_STRIP}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TILLBRIDGE_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Shared-library dependencies come from dpkg-shlibdeps. Qt loads its platform plug-ins at run
# time, so dpkg-shlibdeps cannot see them; without one the console cannot open its window.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# The Receipt window's font; Qt falls back to another monospace font without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-liberation")
include(CPack)
