# Text files compiled into a library: each file becomes one std::string_view constant of a generated source, made
# at build time, so editing a file rebuilds its constant.
#
#   morva_embed_texts(<target> NAMESPACE <ns> [PREFIX <Prefix>] [SUFFIX <Suffix>] FILES <files...>)
#
# adds to <target> a source defining, in namespace <ns>, `extern const std::string_view k<Prefix><Stem><Suffix>` for
# each file (stem in UpperCamel: scripts/browser_compat.js with SUFFIX Script gives kBrowserCompatScript,
# shaders/solid.wgsl with PREFIX Wgsl kWgslSolid). The target's own header declares the constants it uses.

if(CMAKE_SCRIPT_MODE_FILE)
  # Run by the custom command below: writes EMBED_OUTPUT from EMBED_FILES ("|"-separated).
  string(REPLACE "|" ";" files "${EMBED_FILES}")
  set(content "// Generated from the embedded text files of ${EMBED_TARGET}; edit those.\n")
  string(APPEND content "#include <string_view>\n\nnamespace ${EMBED_NAMESPACE} {\n\n")
  foreach(file IN LISTS files)
    get_filename_component(stem "${file}" NAME_WE)
    string(REPLACE "_" ";" parts "${stem}")
    set(name "")
    foreach(part IN LISTS parts)
      string(SUBSTRING "${part}" 0 1 first)
      string(TOUPPER "${first}" first)
      string(SUBSTRING "${part}" 1 -1 rest)
      string(APPEND name "${first}${rest}")
    endforeach()
    file(READ "${file}" text)
    string(FIND "${text}" ")morva_embed\"" clash)
    if(NOT clash EQUAL -1)
      message(FATAL_ERROR "${file} holds the embedding's raw-string delimiter")
    endif()
    set(name "k${EMBED_PREFIX}${name}${EMBED_SUFFIX}")
    string(APPEND content "extern const std::string_view ${name};\n")
    string(APPEND content "const std::string_view ${name} = R\"morva_embed(${text})morva_embed\";\n\n")
  endforeach()
  string(APPEND content "}  // namespace ${EMBED_NAMESPACE}\n")
  file(WRITE "${EMBED_OUTPUT}.tmp" "${content}")
  file(COPY_FILE "${EMBED_OUTPUT}.tmp" "${EMBED_OUTPUT}" ONLY_IF_DIFFERENT)
  return()
endif()

set(MORVA_EMBED_TEXT_SCRIPT "${CMAKE_CURRENT_LIST_FILE}")

function(morva_embed_texts target)
  cmake_parse_arguments(E "" "NAMESPACE;PREFIX;SUFFIX" "FILES" ${ARGN})
  set(output "${CMAKE_CURRENT_BINARY_DIR}/${target}_embedded_texts.cc")
  set(absolute_files "")
  foreach(file IN LISTS E_FILES)
    get_filename_component(path "${file}" ABSOLUTE)
    list(APPEND absolute_files "${path}")
  endforeach()
  string(REPLACE ";" "|" joined "${absolute_files}")
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -DEMBED_OUTPUT=${output} -DEMBED_FILES=${joined} -DEMBED_NAMESPACE=${E_NAMESPACE}
            -DEMBED_PREFIX=${E_PREFIX} -DEMBED_SUFFIX=${E_SUFFIX} -DEMBED_TARGET=${target}
            -P ${MORVA_EMBED_TEXT_SCRIPT}
    DEPENDS ${absolute_files} ${MORVA_EMBED_TEXT_SCRIPT}
    COMMENT "Embedding the text files of ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE "${output}")
endfunction()
