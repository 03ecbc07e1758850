# qv_library(NAME DEPS ...): one static library from every source of the current folder.
function(qv_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  list(FILTER srcs INCLUDE REGEX "\\.cpp$")
  if(srcs)
    file(GLOB all CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
         ${CMAKE_CURRENT_SOURCE_DIR}/*.ui ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
    add_library(${name} STATIC ${all})
    # The generated form headers are public: tests drive the forms through their ui members.
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src
                               ${CMAKE_CURRENT_BINARY_DIR}/${name}_autogen/include)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# qv_check_layer(TARGET): the rules below the windows must not use a widget, a window or a
# painter. The library already links Qt Core only; this also refuses an include of a Qt
# Gui, Widgets or PrintSupport header written with its module folder (which the Core
# include path would otherwise let through). Runs at every build of the library.
function(qv_check_layer target)
  set(banned "")
  foreach(module Gui Widgets PrintSupport)
    if(TARGET Qt6::${module})
      get_target_property(dirs Qt6::${module} INTERFACE_INCLUDE_DIRECTORIES)
      foreach(d ${dirs})
        if(d MATCHES "/Qt${module}$" AND IS_DIRECTORY "${d}")
          file(GLOB names RELATIVE "${d}" "${d}/Q*")
          list(APPEND banned ${names})
        endif()
      endforeach()
      list(APPEND banned "Qt${module}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES banned)
  set(list_file ${CMAKE_CURRENT_BINARY_DIR}/${target}_banned_headers.txt)
  string(REPLACE ";" "\n" banned_text "${banned}")
  file(WRITE ${list_file} "${banned_text}\n")
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}_layer.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DLIST=${list_file} -DTARGET=${target} "-DSOURCES=${sources}"
            -P ${PROJECT_SOURCE_DIR}/cmake/QvCheckLayer.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${sources} ${list_file} ${PROJECT_SOURCE_DIR}/cmake/QvCheckLayer.cmake
    COMMENT "Checking that ${target} uses no widget header" VERBATIM)
  add_custom_target(${target}_layer DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layer)
endfunction()
