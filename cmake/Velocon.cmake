# velocon_library(<name> DEPS <targets...>)
# A subsystem library built from every source file in the calling folder.
function(velocon_library name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
                                   ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  # A library without windows gets the header without them, so that nothing of Qt Widgets reaches it unseen.
  if("Qt6::Widgets" IN_LIST ARG_DEPS)
    velocon_pch_reuse(${name} velocon_pch_src)
  else()
    velocon_pch_reuse(${name} velocon_pch_core)
  endif()
endfunction()

# velocon_tests(DEPS <targets...>)
# One QtTest executable and one ctest entry per tst_*.cpp in the calling folder.
function(velocon_tests)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(GLOB _support CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp
                                       ${CMAKE_CURRENT_SOURCE_DIR}/support/*.h)
  # The folder's precompiled header, made by a target of its own that has just the flags and defines all
  # the folder's tests share (a header made with a define a test lacks is not used for that test).
  get_filename_component(_folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(_base velocon_pch_tests_${_folder})
  if(VELOCON_PCH AND _tests)
    add_library(${_base} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
    target_link_libraries(${_base} PRIVATE Qt6::Test ${ARG_DEPS})
    target_include_directories(${_base} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    target_precompile_headers(${_base} PRIVATE ${VELOCON_PCH_HEADERS} ${VELOCON_PCH_WIDGETS} <QtTest> <QSignalSpy>
                              <QTemporaryDir>)
  endif()
  foreach(t ${_tests})
    get_filename_component(n ${t} NAME_WE)
    add_executable(${n} ${t} ${_support})
    velocon_pch_reuse(${n} ${_base})
    velocon_pch_skip_empty_mocs(${n})
    target_link_libraries(${n} PRIVATE Qt6::Test ${ARG_DEPS})
    target_include_directories(${n} PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/tests)
    set_target_properties(${n} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    add_test(NAME ${n} COMMAND ${n})
    set_tests_properties(${n} PROPERTIES
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;VELOCON_UNITSIM=${CMAKE_BINARY_DIR}/bin/unitsim"
      TIMEOUT 300)
  endforeach()
endfunction()

# Precompiled headers. Nearly every file includes the same Qt, QCoro and standard headers, and parsing them
# takes about a third of a typical compile. They are compiled once per kind of target and reused by every
# target of that kind: the libraries with windows, the libraries without (no Qt Widgets reaches them unseen),
# the tools and benchmarks, and each test folder (QtTest's header depends on the folder's defines). A header
# can only be reused with the same compile flags, so the kinds also follow the flags: the libraries carry
# full debug information, the rest line tables. VELOCON_PCH=OFF builds without them.
option(VELOCON_PCH "Precompile the common Qt headers" ON)
set(VELOCON_PCH_HEADERS
  <QByteArray> <QDateTime> <QDir> <QFile> <QFileInfo> <QHash> <QList> <QObject> <QPointer> <QString>
  <QStringList> <QTimer> <QVariant> <QCoro/QCoroTask> <algorithm> <array> <functional> <memory> <optional> <vector>)

set(VELOCON_PCH_WIDGETS <QColor> <QWidget> <QLabel> <QPushButton> <QLineEdit> <QVBoxLayout>)

# velocon_pch_base(<name> [WIDGETS] <links...>): the target whose precompiled header the others of its kind
# reuse.
function(velocon_pch_base name)
  cmake_parse_arguments(ARG "WIDGETS" "" "" ${ARGN})
  if(NOT VELOCON_PCH)
    return()
  endif()
  add_library(${name} STATIC ${CMAKE_SOURCE_DIR}/cmake/pch.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_UNPARSED_ARGUMENTS})
  set(_headers ${VELOCON_PCH_HEADERS})
  if(ARG_WIDGETS)
    list(APPEND _headers ${VELOCON_PCH_WIDGETS})
  endif()
  target_precompile_headers(${name} PRIVATE ${_headers})
endfunction()

# velocon_pch_reuse(<target> <base>)
function(velocon_pch_reuse target base)
  if(VELOCON_PCH AND TARGET ${base})
    target_precompile_headers(${target} REUSE_FROM ${base})
  endif()
endfunction()

# velocon_pch_skip_empty_mocs(<target>): a program whose one Q_OBJECT file includes its own moc output
# compiles an empty mocs_compilation.cpp, which takes a tenth of a second alone and over a second with the
# precompiled header loaded.
function(velocon_pch_skip_empty_mocs target)
  if(VELOCON_PCH)
    set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                                PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# ccache takes compiles that use a precompiled header only when told that its defines, time macros and the
# freshly made header file are safe to hash as they are.
if(VELOCON_PCH AND CMAKE_CXX_COMPILER_LAUNCHER MATCHES "ccache")
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${CMAKE_CXX_COMPILER_LAUNCHER})
endif()

velocon_pch_base(velocon_pch_core Qt6::Core QCoro6::Core)
velocon_pch_base(velocon_pch_src WIDGETS Qt6::Widgets QCoro6::Core)
