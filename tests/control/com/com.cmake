# Windows: the scripted test control as an in-process COM server on the kit of sim/control/com,
# TestControlCom.dll. Tests register its class {A7B7926B-ED42-4FCB-872D-942E41CA4AF9} themselves
# (tests/support/TestControlWin32.cpp).

add_library(tbtest_com_control MODULE com/TestControlCom.cpp com/TestControlCom.def
    TestControlScript.cpp)
target_include_directories(tbtest_com_control PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(tbtest_com_control PRIVATE tillbridge_com_server tillbridge_platform)
# Beside the test programs, which find it in their own directory: build paths mean nothing to a
# Windows program.
set_target_properties(tbtest_com_control PROPERTIES PREFIX "" OUTPUT_NAME TestControlCom
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tests)

# What a test program needs to find it: link this, and depend on tillbridge_test_controls.
add_library(tillbridge_test_control_paths INTERFACE)
target_compile_definitions(tillbridge_test_control_paths INTERFACE
    TILLBRIDGE_TEST_CONTROL="$<TARGET_FILE_NAME:tbtest_com_control>")
add_custom_target(tillbridge_test_controls)
add_dependencies(tillbridge_test_controls tbtest_com_control)
