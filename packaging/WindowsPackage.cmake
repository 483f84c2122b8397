# What `cmake --install` puts where on Windows, and the installer (NSIS) and ZIP that CPack builds
# from it. Included from the top-level CMakeLists.txt after every installed target exists. One
# folder holds everything: the programs (the console, the headless runner tillbridge-run.exe and
# the simulator), the stand-in control beside them, the icon and the documents. Tests and test controls have no install rules and stay out of the packages.

# Each program is installed once it is part of the build.
foreach(target tillbridge tillbridge-run tillgate-sim hlvEMVX)
    if(TARGET ${target})
        install(TARGETS ${target} RUNTIME DESTINATION . LIBRARY DESTINATION .
                ARCHIVE DESTINATION . EXCLUDE_FROM_ALL)
    endif()
endforeach()
set(tillbridge_windows_dir ${CMAKE_CURRENT_LIST_DIR}/windows)
set(tillbridge_icon ${PROJECT_SOURCE_DIR}/src/win32/res/tillbridge.ico)
# The README names the control's file and the class the console creates.
configure_file(${tillbridge_windows_dir}/README.txt.in ${PROJECT_BINARY_DIR}/packaging/README.txt
               @ONLY NEWLINE_STYLE CRLF)
install(FILES ${tillbridge_icon} ${PROJECT_BINARY_DIR}/packaging/README.txt DESTINATION .)
# The simulator's default rules, which it reads at every start from rules/ beside it.
if(TARGET tillgate-sim)
    install(FILES ${PROJECT_SOURCE_DIR}/sim/rules/default.yaml DESTINATION rules)
endif()
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR NSIS ZIP)
# The NSIS commands below hold quotes, `$` and backslashes: written to CPack's configuration as
# they stand.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_PACKAGE_NAME tillbridge)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Tillbridge")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop test console for EMV card payments")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Tillbridge)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Tillbridge)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# CPack's own NSIS template installs for all users as an administrator; ours installs per user
# (packaging/windows/NSIS.template.in).
set(CPACK_MODULE_PATH ${tillbridge_windows_dir})
set(CPACK_NSIS_PACKAGE_NAME "Tillbridge ${PROJECT_VERSION}")
set(CPACK_NSIS_DISPLAY_NAME "Tillbridge")
set(CPACK_NSIS_MUI_ICON ${tillbridge_icon})
set(CPACK_NSIS_MUI_UNIICON ${tillbridge_icon})
set(CPACK_NSIS_INSTALLED_ICON_NAME tillbridge.ico)
set(CPACK_NSIS_COMPRESSOR lzma)
# The packages carry the programs without their debugging information.
set(CPACK_STRIP_FILES ON)

# The stand-in control registers its class for the installing user (its DllRegisterServer, in
# the installer's own 64-bit process); a failure stops the installer with an error. It is
# unregistered before its file is removed.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "")
if(TARGET hlvEMVX)
    set(tillbridge_control "$INSTDIR\\${TILLBRIDGE_CONTROL_NAME}${CMAKE_SHARED_MODULE_SUFFIX}")
    string(APPEND CPACK_NSIS_EXTRA_INSTALL_COMMANDS "  ClearErrors
  RegDLL \"${tillbridge_control}\"
  IfErrors 0 +4
    MessageBox MB_OK|MB_ICONSTOP \"The payment control ${tillbridge_control} could not be registered.\" /SD IDOK
    SetErrorLevel 2
    Abort
")
    string(APPEND CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "  UnRegDLL \"${tillbridge_control}\"\n")
endif()
# The Start-menu entries: the console with its icon, and the simulator. Both start in the user's
# data folder %LOCALAPPDATA%\Tillbridge, where the console keeps settings.dat (and its trace logs,
# in HALVORN_LOGS there once that is made); the folder stays at removal: what is in it is the user's.
if(TARGET tillbridge OR TARGET tillgate-sim)
    string(APPEND CPACK_NSIS_EXTRA_INSTALL_COMMANDS [[
  CreateDirectory "$LOCALAPPDATA\Tillbridge"
  SetOutPath "$LOCALAPPDATA\Tillbridge"
  CreateDirectory "$SMPROGRAMS\Tillbridge"
]])
    string(APPEND CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [[
  Delete "$SMPROGRAMS\Tillbridge\*.lnk"
  RMDir "$SMPROGRAMS\Tillbridge"
]])
endif()
if(TARGET tillbridge)
    string(APPEND CPACK_NSIS_EXTRA_INSTALL_COMMANDS [[
  CreateShortCut "$SMPROGRAMS\Tillbridge\Tillbridge.lnk" "$INSTDIR\tillbridge-console.exe" "" "$INSTDIR\tillbridge.ico" 0
]])
endif()
if(TARGET tillgate-sim)
    string(APPEND CPACK_NSIS_EXTRA_INSTALL_COMMANDS [[
  CreateShortCut "$SMPROGRAMS\Tillbridge\Tillgate Simulator.lnk" "$INSTDIR\tillgate-sim.exe"
]])
endif()
include(CPack)
