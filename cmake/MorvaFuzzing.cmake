# Fuzz harnesses: one file per target in <library>/fuzz/, each defining LLVMFuzzerTestOneInput, with its seed corpus
# in <library>/fuzz/corpus/<target>/.
#
# In the normal build every harness is linked with a small replay driver and registered with CTest (label fuzz):
# the test feeds each file of the corpus to the harness once, so an input that once crashed stays fixed. The
# fuzzers themselves are built only with MORVA_FUZZ=ON (clang with libFuzzer; scripts/fuzz configures that build),
# where the harnesses link libFuzzer's own main instead and the custom target morva_fuzzers builds them all.
option(MORVA_FUZZ "Build the fuzz harnesses as libFuzzer programs (clang only)" OFF)

add_custom_target(morva_fuzzers)
# The corpus replay programs of the normal build, so a sanitizer build can replay every corpus (make test-sanitize).
add_custom_target(morva_fuzz_replays)

# morva_add_fuzzer(<target> SOURCE <harness.cc> LIBS <targets...> [MAX_LEN <bytes>])
# Builds the program fuzz_<target>. The corpus folder is <folder of the calling CMakeLists.txt>/corpus/<target>.
# MAX_LEN bounds the inputs the fuzzer makes (default 16384): a reader of short values is fuzzed faster on short
# inputs, while its seed corpus still holds the huge ones (cut to MAX_LEN while fuzzing, replayed whole by CTest).
function(morva_add_fuzzer target)
  cmake_parse_arguments(F "" "SOURCE;MAX_LEN" "LIBS" ${ARGN})
  if(NOT F_MAX_LEN)
    set(F_MAX_LEN 16384)
  endif()
  set(name fuzz_${target})
  set(corpus "${CMAKE_CURRENT_SOURCE_DIR}/corpus/${target}")
  add_executable(${name} ${F_SOURCE})
  if(MORVA_FUZZ)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(morva_fuzzers ${name})
  else()
    target_link_libraries(${name} PRIVATE morva::fuzz_replay)
    add_test(NAME fuzz.${target} COMMAND ${name} "${corpus}")
    set_tests_properties(fuzz.${target} PROPERTIES LABELS fuzz)
    add_dependencies(morva_fuzz_replays ${name})
  endif()
  morva_include_root(${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  # scripts/fuzz reads the list of targets, their input bounds and their corpora from this file.
  set_property(GLOBAL APPEND PROPERTY MORVA_FUZZ_TARGETS "${target}=${F_MAX_LEN}=${corpus}")
endfunction()

# Written once every library has added its harnesses (called at the end of the top-level CMakeLists.txt).
function(morva_write_fuzz_target_list)
  get_property(targets GLOBAL PROPERTY MORVA_FUZZ_TARGETS)
  list(JOIN targets "\n" text)
  file(WRITE "${PROJECT_BINARY_DIR}/fuzz_targets.txt" "${text}\n")
endfunction()
