# Small helpers shared by every deliverable, test and benchmark.
include(GenerateExportHeader)

# The build lays out the platform's application bundle on every platform:
# programs in MacOS/, libraries in Frameworks/, shipped files in Resources/.
set(KY_BUNDLE_DIR ${CMAKE_BINARY_DIR}/TekoClient.app/Contents)
set(KY_MACOS_DIR ${KY_BUNDLE_DIR}/MacOS)
set(KY_FRAMEWORKS_DIR ${KY_BUNDLE_DIR}/Frameworks)
set(KY_RESOURCES_DIR ${KY_BUNDLE_DIR}/Resources)
set(KY_TEST_BIN_DIR ${CMAKE_BINARY_DIR}/tests/bin)
file(MAKE_DIRECTORY ${KY_MACOS_DIR} ${KY_FRAMEWORKS_DIR} ${KY_RESOURCES_DIR} ${KY_TEST_BIN_DIR})

# With KY_SANITIZE every test (and every program it starts) runs with these options:
# a report fails the test, and the leak check skips what tests/sanitize/lsan.supp
# names (leaks of the system's and Qt's own libraries, not of ours). No OpenGL on
# the X server: Mesa's driver, unloaded before the leak check runs, leaves an
# allocation the check can no longer name (the pages render in software as before).
set(KY_SANITIZE_ENVIRONMENT)
if(KY_SANITIZE)
  set(KY_SANITIZE_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=1"
    "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/sanitize/lsan.supp:print_suppressions=0"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
    "QT_XCB_GL_INTEGRATION=none")
endif()

# ky_add_library(Name [SOURCES ...] [GLOB] [PUBLIC ...] [PRIVATE ...] [INCLUDE dir ...])
# A shared library in Frameworks/ with a generated export header "<name>_export.h"
# (macro <NAME>_EXPORT). With GLOB, every .h/.cpp/.qrc/.ui below the current folder
# is a source.
function(ky_add_library name)
  cmake_parse_arguments(A "GLOB" "" "SOURCES;PUBLIC;PRIVATE;INCLUDE" ${ARGN})
  set(srcs ${A_SOURCES})
  if(A_GLOB)
    file(GLOB_RECURSE globbed CONFIGURE_DEPENDS
      ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h
      ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc ${CMAKE_CURRENT_SOURCE_DIR}/*.ui
      ${CMAKE_CURRENT_SOURCE_DIR}/*.mm)
    list(FILTER globbed EXCLUDE REGEX "_mac\\.(cpp|mm)$")
    list(APPEND srcs ${globbed})
  endif()
  add_library(${name} SHARED ${srcs})
  string(TOLOWER ${name} lower)
  string(TOUPPER ${name} upper)
  generate_export_header(${name} BASE_NAME ${upper}
    EXPORT_FILE_NAME ${CMAKE_CURRENT_BINARY_DIR}/${lower}_export.h)
  target_include_directories(${name} PUBLIC
    ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR} ${A_INCLUDE})
  target_link_libraries(${name} PUBLIC ${A_PUBLIC} PRIVATE ${A_PRIVATE})
  set_target_properties(${name} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${KY_FRAMEWORKS_DIR}
    BUILD_RPATH "$ORIGIN"
    INSTALL_RPATH "$ORIGIN")
endfunction()

# ky_add_program(Name SOURCES ... [LIBS ...] [TEST_ONLY])
# A program in the bundle's MacOS/ folder (or, with TEST_ONLY, in the test programs
# folder) that finds its libraries in ../Frameworks.
function(ky_add_program name)
  cmake_parse_arguments(A "TEST_ONLY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS})
  if(A_TEST_ONLY)
    set(out ${KY_TEST_BIN_DIR})
  else()
    set(out ${KY_MACOS_DIR})
  endif()
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${out}
    BUILD_RPATH "$ORIGIN/../Frameworks;${KY_FRAMEWORKS_DIR}"
    INSTALL_RPATH "$ORIGIN/../Frameworks")
endfunction()

# ky_add_test(tst_name SOURCES ... [DEPENDS libs...] [LABELS ...] [TIMEOUT s]
#             [WIDGETS] [XVFB] [BUNDLE] [PROGRAMS targets...] [SERVICE] [RUN_SERIAL]
#             [ENVIRONMENT VAR=value ...] [ARGS ...])
# A QtTest executable run by ctest through cmake/run-test.sh, which gives it a
# fresh HOME, XDG_DATA_HOME and XDG_RUNTIME_DIR and LANG=C.UTF-8.
#  WIDGETS   QT_QPA_PLATFORM=offscreen
#  XVFB      runs under a virtual X server of its own (real X server; for WebEngine and grabs)
#  BUNDLE    the test executable runs from MacOS/ of a throw-away copy of the bundle,
#            so KyOption::getDataPath() points at a private Resources folder.
#            KY_TEST_BUNDLE names that Contents folder.
#  PROGRAMS  further program targets copied into that MacOS/ folder
#  SERVICE   the test uses the local service double (tests/service)
function(ky_add_test name)
  cmake_parse_arguments(A "WIDGETS;XVFB;BUNDLE;SERVICE;RUN_SERIAL" "TIMEOUT"
    "SOURCES;DEPENDS;LABELS;PROGRAMS;ENVIRONMENT;ARGS" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE Qt5::Test Qt5::Core KyTestSupport ${A_DEPENDS})
  target_compile_definitions(${name} PRIVATE
    SRCDIR="${CMAKE_CURRENT_SOURCE_DIR}"
    KY_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    KY_BUILD_DIR="${CMAKE_BINARY_DIR}")
  set_target_properties(${name} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY ${KY_TEST_BIN_DIR}
    BUILD_RPATH "${KY_FRAMEWORKS_DIR};$ORIGIN/../Frameworks")
  set(runner ${CMAKE_SOURCE_DIR}/cmake/run-test.sh)
  set(opts)
  if(A_XVFB)
    list(APPEND opts --xvfb)
  endif()
  if(A_WIDGETS AND NOT A_XVFB)
    list(APPEND opts --offscreen)
  endif()
  if(A_BUNDLE)
    list(APPEND opts --bundle ${KY_BUNDLE_DIR})
    foreach(p IN LISTS A_PROGRAMS)
      list(APPEND opts --copy $<TARGET_FILE:${p}>)
      add_dependencies(${name} ${p})
    endforeach()
  endif()
  add_dependencies(${name} ky_resources)
  add_test(NAME ${name} COMMAND bash ${runner} ${opts} -- $<TARGET_FILE:${name}> ${A_ARGS})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(labels ${A_LABELS})
  if(A_SERVICE)
    list(APPEND labels service)
  endif()
  set(env KY_SOURCE_DIR=${CMAKE_SOURCE_DIR} KY_BUILD_DIR=${CMAKE_BINARY_DIR} KY_TEST_BIN_DIR=${KY_TEST_BIN_DIR}
    ${KY_SANITIZE_ENVIRONMENT} ${A_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${labels}" ENVIRONMENT "${env}")
  if(A_RUN_SERIAL)
    set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
  endif()
endfunction()

# ky_add_test_run(name TEST tst_x [XVFB] [BUNDLE] [TIMEOUT s] [LABELS ...]
#                 [ENVIRONMENT VAR=value ...] [ARGS ...])
# One more ctest run of the test program of tst_x (made by ky_add_test), with its own
# environment (another screen size, for example) or arguments.
function(ky_add_test_run name)
  cmake_parse_arguments(A "XVFB;BUNDLE" "TEST;TIMEOUT" "LABELS;ENVIRONMENT;ARGS" ${ARGN})
  set(opts)
  if(A_XVFB)
    list(APPEND opts --xvfb)
  endif()
  if(A_BUNDLE)
    list(APPEND opts --bundle ${KY_BUNDLE_DIR})
  endif()
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-test.sh ${opts} -- $<TARGET_FILE:${A_TEST}> ${A_ARGS})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set(env KY_SOURCE_DIR=${CMAKE_SOURCE_DIR} KY_BUILD_DIR=${CMAKE_BINARY_DIR} KY_TEST_BIN_DIR=${KY_TEST_BIN_DIR}
    ${KY_SANITIZE_ENVIRONMENT} ${A_ENVIRONMENT})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS "${A_LABELS}" ENVIRONMENT "${env}")
endfunction()

# ky_stage_resources(): copies the shipped content of resources/ (everything except
# resources/artwork, which is compiled into the libraries) into the bundle's Resources.
function(ky_stage_resources)
  file(GLOB entries LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/resources/*)
  set(cmds)
  foreach(e IN LISTS entries)
    get_filename_component(n ${e} NAME)
    if(n STREQUAL "artwork")
      continue()
    endif()
    if(IS_DIRECTORY ${e})
      list(APPEND cmds COMMAND ${CMAKE_COMMAND} -E copy_directory ${e} ${KY_RESOURCES_DIR}/${n})
    else()
      list(APPEND cmds COMMAND ${CMAKE_COMMAND} -E copy_if_different ${e} ${KY_RESOURCES_DIR}/${n})
    endif()
  endforeach()
  add_custom_target(ky_resources ALL ${cmds}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${KY_RESOURCES_DIR}/logs ${KY_RESOURCES_DIR}/docs
    COMMENT "Staging the bundle's Resources folder")
endfunction()
