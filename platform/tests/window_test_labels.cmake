# Read by CTest after the window tests are discovered: gives each of them both labels, so that
# `ctest -L deps` runs every dependency smoke test and `ctest -L window` (or -LE window) picks out
# the ones that need an X display. (morva_add_test takes a single label.)
foreach(test_name IN LISTS morva_platform_window_tests_TESTS)
  set_tests_properties("${test_name}" PROPERTIES LABELS "deps;window")
endforeach()
