# Include roots: the build enforces the layering of the libraries.
#
# Headers are included from the repository root ("morva-web/layout/flex.h"), yet no target sees the whole
# repository. Each library folder gets a root of its own in the build tree, holding one link to the folder:
#
#   <build>/include/morva-web/morva-web -> <source>/morva-web
#
# and that root is the PUBLIC include directory of the folder's targets. A target therefore reaches the headers of
# its own folder and of the libraries it links (directly or through their PUBLIC links), and nothing else: a file
# that includes a header of a library its target does not link fails to compile.
#
# Adding a library (or any target whose sources include headers of its own folder):
#
#   add_library(morva_web ...)
#   morva_include_root(morva_web)        # "morva-web/..." for morva_web and whatever links it
#   target_link_libraries(morva_web PUBLIC morva::css ...)   # and "morva-css/..." through the link
#
# Test programs made with morva_add_test see their own folder's root already.

# morva_include_root(<target> [<folder>])
# Gives <target> (PUBLIC; INTERFACE for an interface library) the include root of <folder>, a top-level folder of
# the repository; by default the one the calling CMakeLists.txt sits in.
function(morva_include_root target)
  if(ARGC GREATER 1)
    set(folder "${ARGV1}")
  else()
    morva_library_folder(folder)
  endif()
  morva_include_root_dir(root "${folder}")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    target_include_directories(${target} INTERFACE "${root}")
  elseif(type STREQUAL "EXECUTABLE")
    target_include_directories(${target} PRIVATE "${root}")
  else()
    target_include_directories(${target} PUBLIC "${root}")
  endif()
endfunction()

# morva_library_folder(<out>): the top-level repository folder that holds the calling CMakeLists.txt.
function(morva_library_folder out)
  file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}")
  string(REGEX REPLACE "/.*" "" folder "${rel}")
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

# morva_include_root_dir(<out> <folder>): the include root of <folder>, made on first use. The link is written
# again at every configure, so a build folder reused for another checkout points at that checkout.
function(morva_include_root_dir out folder)
  set(root "${PROJECT_BINARY_DIR}/include/${folder}")
  if(NOT IS_DIRECTORY "${PROJECT_SOURCE_DIR}/${folder}")
    message(FATAL_ERROR "morva_include_root: ${folder} is not a folder of the repository")
  endif()
  get_property(made GLOBAL PROPERTY "MORVA_INCLUDE_ROOT_${folder}")
  if(NOT made)
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
    set_property(GLOBAL PROPERTY "MORVA_INCLUDE_ROOT_${folder}" TRUE)
  endif()
  set(${out} "${root}" PARENT_SCOPE)
endfunction()
