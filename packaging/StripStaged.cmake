# Run by CPack between staging the install tree and packing it: strips every ELF file as
# Debian's dh_strip does, symbols and the .comment and .note sections, so the package holds no
# debugging data whatever the build type.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(file IN LISTS staged)
    file(READ "${file}" magic LIMIT 4 HEX)
    if(NOT magic STREQUAL "7f454c46")
        continue()
    endif()
    set(flags --remove-section=.comment --remove-section=.note)
    if(file MATCHES "\\.so$")
        list(APPEND flags --strip-unneeded)
    endif()
    execute_process(COMMAND "${CPACK_TILLBRIDGE_STRIP}" ${flags} "${file}" RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "strip ${file} failed: ${status}")
    endif()
endforeach()
