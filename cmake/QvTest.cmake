# qv_add_test(NAME SOURCES ... LIBS ...)
# One GoogleTest executable = one CTest test. GUI tests run offscreen, and every test gets
# its own HOME and XDG_CONFIG_HOME so that nothing touches the real user's settings.
function(qv_add_test name)
  cmake_parse_arguments(QT "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${QT_SOURCES})
  target_link_libraries(${name} PRIVATE ${QT_LIBS} GTest::gtest GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    QV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}.home)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/.config;LC_ALL=C.UTF-8"
    TIMEOUT 900)
endfunction()
