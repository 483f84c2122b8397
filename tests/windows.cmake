# The Windows tests: each program runs under Wine through CMAKE_CROSSCOMPILING_EMULATOR
# (scripts/wine-run.sh), one ctest entry per program, since every start of a Windows program
# under Wine costs a good part of a second. ./test.sh windows starts the Wine server first.

# Test support without the Linux-only parts (shared-memory resizing).
add_library(tillbridge_testsupport STATIC support/TempDir.cpp support/PrivateNamespace.cpp
    support/TestControl.cpp support/TestControlWin32.cpp support/PluginRequest.cpp)
target_include_directories(tillbridge_testsupport PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/support
    ${PROJECT_SOURCE_DIR}/src/window PRIVATE ${PROJECT_SOURCE_DIR}/tests/control)
target_link_libraries(tillbridge_testsupport PUBLIC tillbridge_core
    PRIVATE tillbridge_test_control_paths)
add_dependencies(tillbridge_testsupport tillbridge_test_controls)

# GoogleTest's main with a crash turned into a failing exit code.
add_library(tillbridge_test_main STATIC support/TestMainWin32.cpp)
target_link_libraries(tillbridge_test_main PUBLIC GTest::gtest)

# The core's unit tests, less those that use Linux itself (shared memory, sockets, fork, inotify,
# resource limits, the plug-in loader), plus the Windows OS layer's own (*Win32Test.cpp).
file(GLOB unit_sources CONFIGURE_DEPENDS unit/*.cpp)
set(unit_linux_only
    ConsoleDlgTest.cpp          # settings.dat writes counted with inotify
    ControlPluginTest.cpp       # the dlopen loader and its plug-in files
    LineItemHandOverTest.cpp    # a block cut short with ftruncate
    PlatformEventTest.cpp       # POSIX shared memory, futexes and fork
    StatusChannelTest.cpp       # a block cut short with ftruncate
    StatusPlatformTest.cpp      # datagram sockets and another user through fork
    TraceLogTest.cpp            # a full disk through RLIMIT_FSIZE
)
foreach(name ${unit_linux_only})
    list(REMOVE_ITEM unit_sources ${CMAKE_CURRENT_SOURCE_DIR}/unit/${name})
endforeach()
add_executable(unit_tests ${unit_sources})
target_link_libraries(unit_tests PRIVATE tillbridge_testsupport tillbridge_cardnumber
    tillbridge_editdistance tillbridge_daylog tillbridge_test_control_paths tillbridge_com_server
    tillbridge_test_main)
add_dependencies(unit_tests tillbridge_test_controls)
# The writer the day file's test starts twice at once, beside the tests.
add_executable(trace_appender support/TraceAppender.cpp)
target_link_libraries(trace_appender PRIVATE tillbridge_core)
add_dependencies(unit_tests trace_appender)
target_compile_definitions(unit_tests PRIVATE
    TILLBRIDGE_TRACE_APPENDER="$<TARGET_FILE_NAME:trace_appender>")
target_compile_definitions(unit_tests PRIVATE TILLBRIDGE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    TILLBRIDGE_INSTALL_PLUGINDIR="${TILLBRIDGE_INSTALL_PLUGINDIR}")
add_test(NAME unit_tests COMMAND unit_tests)
# A name space of their own, so the tests never meet a simulator or console running here.
set_tests_properties(unit_tests PROPERTIES LABELS unit TIMEOUT 120
    ENVIRONMENT "TILLGATE_NAMESPACE=unit-tests")

# The reply corpus through the reader: the digest must be the one the Linux build gives
# (tests/reply_digest/expected.txt, checked on Linux by the same program), but for the files whose
# bytes are not UTF-8, which are letters in the prefix's code page 1252 (windows-1252.txt).
add_executable(reply_digest reply_digest/ReplyDigest.cpp)
target_link_libraries(reply_digest PRIVATE tillbridge_core)
add_test(NAME reply_digest COMMAND reply_digest ${PROJECT_SOURCE_DIR}/fuzz/corpus/reply
    ${CMAKE_CURRENT_SOURCE_DIR}/reply_digest/expected.txt
    ${CMAKE_CURRENT_SOURCE_DIR}/reply_digest/windows-1252.txt)
set_tests_properties(reply_digest PROPERTIES LABELS unit TIMEOUT 60)

# The simulator: its own unit tests, and tillgate-sim.exe end to end through the real COM path
# (the stand-in hlvEMVX.dll) on a private name space.
if(TILLBRIDGE_BUILD_SIM)
    file(GLOB sim_unit_sources CONFIGURE_DEPENDS sim/*.cpp)
    add_executable(sim_unit_tests ${sim_unit_sources})
    target_link_libraries(sim_unit_tests PRIVATE tillgate_sim_core tillbridge_test_main)
    target_include_directories(sim_unit_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/support)
    target_compile_definitions(sim_unit_tests PRIVATE
        TILLGATE_DEFAULT_RULES="${TILLGATE_DEFAULT_RULES}")
    add_test(NAME sim_unit_tests COMMAND sim_unit_tests)
    set_tests_properties(sim_unit_tests PROPERTIES LABELS unit TIMEOUT 60)

    add_library(tillgate_e2e_support STATIC e2e/SimProcess.cpp)
    target_include_directories(tillgate_e2e_support PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
    target_link_libraries(tillgate_e2e_support PUBLIC tillbridge_testsupport tillgate_launch
        tillbridge_cardnumber GTest::gtest)
    # Windows programs know no build paths: the simulator sits beside the test programs, and
    # the control is the build's own class.
    target_compile_definitions(tillgate_e2e_support PUBLIC TILLGATE_SIM="tillgate-sim.exe"
        TILLGATE_CONTROL_PLUGIN="")
    add_dependencies(tillgate_e2e_support tillgate-sim hlvEMVX)

    add_executable(sim_e2e_tests e2e/SimWin32Test.cpp)
    # A replayed day log is read by the day-log leaf and its replies masked by the simulator's
    # rule, to say what each request must get back.
    target_link_libraries(sim_e2e_tests PRIVATE tillgate_e2e_support tillbridge_com_server
        tillbridge_daylog tillgate_reply tillbridge_test_main)
    target_compile_definitions(sim_e2e_tests PRIVATE
        TILLBRIDGE_CONTROL_CLSID="${TILLBRIDGE_CONTROL_CLSID}"
        TILLBRIDGE_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
    add_test(NAME sim_e2e_tests COMMAND sim_e2e_tests WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
    # The prefix's class registry is one for all: the unit tests want the stand-in's class
    # unregistered while these register it.
    set_tests_properties(sim_e2e_tests PROPERTIES LABELS e2e TIMEOUT 120
        ENVIRONMENT "TILLGATE_NAMESPACE=sim-e2e" RESOURCE_LOCK com_classes)
    set_tests_properties(unit_tests PROPERTIES RESOURCE_LOCK com_classes)
endif()

# The headless runner: its unit tests, as on Linux, against the COM test control.
if(TILLBRIDGE_BUILD_RUNNER)
    file(GLOB runner_test_sources CONFIGURE_DEPENDS runner/*.cpp)
    add_executable(runner_tests ${runner_test_sources})
    target_link_libraries(runner_tests PRIVATE tillbridge_runner tillbridge_testsupport
        tillbridge_com_server tillbridge_test_main)
    add_dependencies(runner_tests tillbridge_test_controls)
    # Beside the COM test control, which the tests find in their own directory.
    set_target_properties(runner_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY
        ${PROJECT_BINARY_DIR}/tests)
    add_test(NAME runner_tests COMMAND runner_tests)
    set_tests_properties(runner_tests PROPERTIES LABELS unit TIMEOUT 180
        ENVIRONMENT "TILLGATE_NAMESPACE=runner-tests" RESOURCE_LOCK com_classes)
endif()

# tillbridge-run.exe as a process: the Linux runner's own process tests, and every sample of
# scenarios/ against tillgate-sim.exe through the stand-in; their evidence packs are checked on
# Linux with sha256sum and their JUnit files with xmllint against the schema (scenario_packs).
# Left out: RunnerToolsTest.cpp, which runs Linux's tar, sha256sum and xmllint on the runner's
# files from inside the test; scenario_packs does that here, on the Linux side.
if(TILLBRIDGE_BUILD_RUNNER AND TILLBRIDGE_BUILD_SIM)
    add_executable(runner_e2e_tests e2e/RunnerProcessTest.cpp e2e/RunnerWin32Test.cpp
        ${PROJECT_SOURCE_DIR}/src/runner/res/tillbridge-run.rc)
    target_link_libraries(runner_e2e_tests PRIVATE tillbridge_runner tillbridge_testsupport
        tillbridge_com_server tillbridge_test_main)
    target_include_directories(runner_e2e_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/e2e)
    # Names beside this program, which runs with UTF-8 as its code page as the runner does.
    target_compile_definitions(runner_e2e_tests PRIVATE TILLBRIDGE_RUN="tillbridge-run.exe"
        TILLBRIDGE_CONTROL_CLSID="${TILLBRIDGE_CONTROL_CLSID}")
    set_target_properties(runner_e2e_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY
        ${PROJECT_BINARY_DIR}/tests)
    add_dependencies(runner_e2e_tests tillbridge-run tillgate-sim hlvEMVX tillbridge_test_controls)
    set(scenario_runs ${CMAKE_CURRENT_BINARY_DIR}/artifacts/scenarios)
    add_test(NAME runner_e2e_tests COMMAND runner_e2e_tests
        WORKING_DIRECTORY ${PROJECT_BINARY_DIR}/tests)
    set_tests_properties(runner_e2e_tests PROPERTIES LABELS "e2e;scenario" TIMEOUT 300
        RESOURCE_LOCK com_classes FIXTURES_SETUP scenario_runs ENVIRONMENT
        "TILLGATE_NAMESPACE=runner-e2e;TILLBRIDGE_SCENARIOS=${PROJECT_SOURCE_DIR}/scenarios;TILLBRIDGE_SCENARIO_RUNS=${scenario_runs}")
    add_test(NAME scenario_packs COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/e2e/verify-packs.sh
        ${PROJECT_SOURCE_DIR}/scenarios ${scenario_runs} ${TILLBRIDGE_JUNIT_SCHEMA})
    set_tests_properties(scenario_packs PROPERTIES LABELS "e2e;scenario" TIMEOUT 60
        FIXTURES_REQUIRED scenario_runs)
endif()
