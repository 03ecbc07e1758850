# qv_add_test(NAME [QT_MAIN] SOURCES ... LIBS ...)  QT_MAIN: a QApplication exists during the tests
# One GoogleTest executable = one CTest test. GUI tests run offscreen, and every test gets
# its own HOME and XDG_CONFIG_HOME so that nothing touches the real user's settings.
function(qv_add_test name)
  cmake_parse_arguments(QT "QT_MAIN" "" "SOURCES;LIBS" ${ARGN})
  if(QT_QT_MAIN)
    add_executable(${name} ${QT_SOURCES} ${PROJECT_SOURCE_DIR}/tests/qt_main.cpp)
    target_link_libraries(${name} PRIVATE ${QT_LIBS} Qt6::Widgets GTest::gtest)
  else()
    add_executable(${name} ${QT_SOURCES})
    target_link_libraries(${name} PRIVATE ${QT_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  set_target_properties(${name} PROPERTIES AUTOUIC OFF)
  target_compile_definitions(${name} PRIVATE
    QV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}.home)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${home};XDG_CONFIG_HOME=${home}/.config;LC_ALL=C.UTF-8"
    TIMEOUT 900)
endfunction()
