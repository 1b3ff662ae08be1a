# Test registration shared by every library.
enable_testing()
include(GoogleTest)

# Every test executable labelled unit: the sanitizer build (make test-sanitize) runs only those, so it builds
# only those and what they need, not the benchmarks, tools and GPU or window tests.
add_custom_target(morva_unit_tests)

# Every test program prints its stack when it dies of a signal (see the source).
add_library(morva_test_crash_report OBJECT "${PROJECT_SOURCE_DIR}/morva-base/testing/crash_report.cc")
target_link_libraries(morva_test_crash_report PRIVATE morva::testing)

# morva_add_test(<name> LABEL <label>... SOURCES <files...> [LIBS <targets...>])
# Builds one GoogleTest executable and registers each of its cases with CTest under the labels (unit, gpu,
# window, net, slow, deps; default unit). The test sees its own folder's include root and those of LIBS.
function(morva_add_test name)
  cmake_parse_arguments(T "" "" "LABEL;SOURCES;LIBS" ${ARGN})
  if(NOT T_LABEL)
    set(T_LABEL unit)
  endif()
  add_executable(${name} ${T_SOURCES} $<TARGET_OBJECTS:morva_test_crash_report>)
  if("unit" IN_LIST T_LABEL)
    add_dependencies(morva_unit_tests ${name})
  endif()
  morva_include_root(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    MORVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    MORVA_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # gtest_discover_tests flattens a list given in PROPERTIES, so several labels are set by a file CTest reads
  # after the discovered tests (TEST_INCLUDE_FILES run in the order they were added).
  list(GET T_LABEL 0 first_label)
  gtest_discover_tests(${name}
    NO_PRETTY_TYPES NO_PRETTY_VALUES
    PROPERTIES LABELS "${first_label}"
    DISCOVERY_TIMEOUT 60)
  list(LENGTH T_LABEL label_count)
  if(label_count GREATER 1)
    set(labels_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake")
    file(WRITE "${labels_file}"
      "foreach(test_name IN LISTS ${name}_TESTS)\n"
      "  set_tests_properties(\"\${test_name}\" PROPERTIES LABELS \"${T_LABEL}\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${labels_file}")
  endif()
endfunction()

# morva_add_benchmark(<name> SOURCES <files...> [LIBS <targets...>]): built with the project, never run by CTest.
function(morva_add_benchmark name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# morva_add_include_order_test(STAGES <folders...> [AFTER <folders...>] [ALLOW <file>])
# Registers <library>.include_order (the calling library's folder name, "-" as "_"), labelled unit: each stage
# folder of the library includes only its own and earlier stages (scripts/check-include-order). AFTER names the
# folders that come after every stage (default testing tests tools bench fuzz); ALLOW the allow-list.
function(morva_add_include_order_test)
  cmake_parse_arguments(O "" "ALLOW" "STAGES;AFTER" ${ARGN})
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  morva_library_folder(folder)
  string(REPLACE "-" "_" name "${folder}")
  string(REPLACE ";" "," stages "${O_STAGES}")
  set(options --stages "${stages}")
  if(O_AFTER)
    string(REPLACE ";" "," after "${O_AFTER}")
    list(APPEND options --after "${after}")
  endif()
  if(O_ALLOW)
    list(APPEND options --allow "${O_ALLOW}")
  endif()
  add_test(NAME ${name}.include_order
    COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/scripts/check-include-order" ${options}
            "${PROJECT_SOURCE_DIR}/${folder}")
  set_tests_properties(${name}.include_order PROPERTIES LABELS unit)
endfunction()
