# A libFuzzer target for the annotation scene stream reader, built with clang++
# (address sanitizer) when it is on the machine, and run by ctest for a bounded time.
find_program(KY_CLANGXX NAMES clang++ clang++-16 clang++-15 clang++-14)
if(NOT KY_CLANGXX)
  message(STATUS "clang++ not found: the annotation stream fuzz target is not built")
  return()
endif()
pkg_check_modules(KY_FUZZ_QT QUIET Qt5Widgets)
if(NOT KY_FUZZ_QT_FOUND)
  return()
endif()

set(core ${CMAKE_SOURCE_DIR}/src/kywidgets/room/screenshot/core)
set(out ${CMAKE_CURRENT_BINARY_DIR}/fuzz)
file(MAKE_DIRECTORY ${out})
# The sources are compiled into the fuzz program itself: no export decoration.
file(WRITE ${out}/kywidgets_export.h "#pragma once\n#define KYWIDGETS_EXPORT\n")

set(qt_flags ${KY_FUZZ_QT_CFLAGS})
set(qt_libs ${KY_FUZZ_QT_LDFLAGS})
set(moc_includes ${qt_flags})
list(FILTER moc_includes INCLUDE REGEX "^-I")

file(GLOB fuzz_sources ${core}/*.cpp)
file(GLOB fuzz_headers ${core}/*.h)
set(mocs)
foreach(h IN LISTS fuzz_headers)
  file(STRINGS ${h} has_qobject REGEX "Q_OBJECT")
  if(has_qobject)
    get_filename_component(n ${h} NAME_WE)
    add_custom_command(OUTPUT ${out}/moc_${n}.cpp
      COMMAND Qt5::moc ${moc_includes} ${h} -o ${out}/moc_${n}.cpp
      DEPENDS ${h} VERBATIM)
    list(APPEND mocs ${out}/moc_${n}.cpp)
  endif()
endforeach()

set(exe ${KY_TEST_BIN_DIR}/fuzz_inkstream)
set(src ${CMAKE_CURRENT_SOURCE_DIR}/fuzz_inkstream.cpp)
set(cxxflags -std=c++17 -g -O1 -fPIC -fsanitize=fuzzer,address
    -DQT_NO_CAST_TO_ASCII -DQT_USE_QSTRINGBUILDER -DQT_MESSAGELOGCONTEXT -DQT_NO_DEBUG_OUTPUT
    -I${out} -I${CMAKE_SOURCE_DIR}/src/kywidgets ${qt_flags})
# One object per source, so the build compiles them side by side.
set(objects)
foreach(s IN LISTS src fuzz_sources mocs)
  get_filename_component(n ${s} NAME_WE)
  set(o ${out}/${n}.o)
  add_custom_command(OUTPUT ${o}
    COMMAND ${KY_CLANGXX} ${cxxflags} -c ${s} -o ${o}
    DEPENDS ${s} ${fuzz_headers}
    COMMENT "Compiling ${n} for the annotation stream fuzz target"
    VERBATIM)
  list(APPEND objects ${o})
endforeach()
add_custom_command(OUTPUT ${exe}
  COMMAND ${KY_CLANGXX} -fsanitize=fuzzer,address ${objects} ${qt_libs} -o ${exe}
  DEPENDS ${objects}
  COMMENT "Linking the annotation stream fuzz target"
  VERBATIM)
add_custom_target(fuzz_inkstream_build ALL DEPENDS ${exe})

set(corpus ${CMAKE_CURRENT_BINARY_DIR}/fuzz/corpus)
add_test(NAME fuzz_inkstream
  COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-test.sh --offscreen -- ${exe}
          -max_total_time=15 -rss_limit_mb=2048 -detect_leaks=0 -timeout=10
          -artifact_prefix=${out}/ ${corpus})
set_tests_properties(fuzz_inkstream PROPERTIES TIMEOUT 120 LABELS "KyWidgets;screenshot;fuzz"
  ENVIRONMENT "KY_FUZZ_SEED_DIR=${corpus};ASAN_OPTIONS=detect_leaks=0")
