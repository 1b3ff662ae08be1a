# Test registration shared by every library.
enable_testing()
include(GoogleTest)

# morva_add_test(<name> LABEL <label> SOURCES <files...> [LIBS <targets...>])
# Builds one GoogleTest executable and registers each of its cases with CTest under the label.
function(morva_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MORVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MORVA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  gtest_discover_tests(${name}
    NO_PRETTY_TYPES NO_PRETTY_VALUES
    PROPERTIES LABELS "${T_LABEL}"
    DISCOVERY_TIMEOUT 60)
endfunction()

# morva_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>]): built with the project, never run by CTest.
function(morva_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
