# velocon_library(<name> DEPS <targets...>)
# A subsystem library built from every source file in the calling folder.
function(velocon_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
endfunction()

# velocon_tests(DEPS <targets...>)
# One QtTest executable and one ctest entry per tst_*.cpp in the calling folder.
function(velocon_tests)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(GLOB _support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/support/*.h)
  foreach(t ${_tests})
    get_filename_component(n ${t} NAME_WE)
    add_executable(${n} ${t} ${_support})
    target_link_libraries(${n} PRIVATE Qt6::Test ${ARG_DEPS})
    target_include_directories(${n} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    set_target_properties(${n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${n} COMMAND ${n})
    set_tests_properties(${n} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELOCON_UNITSIM=${CMAKE_BINARY_DIR}/bin/unitsim"
      TIMEOUT 300)
  endforeach()
endfunction()
