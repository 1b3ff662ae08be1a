# Dawn's WebGPU C API, from the npm tarball unpacked into ${MORVA_DEPS_DIR}/dawn by scripts/bootstrap.
# No header ships with it: the project's own declarations live in platform/webgpu/.
# Defines the imported target morva::dawn.
find_library(MorvaDawn_LIBRARY NAMES webgpu_wrapper libwebgpu_wrapper.so
  PATHS "${MORVA_DEPS_DIR}/dawn/lib" NO_DEFAULT_PATH)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MorvaDawn REQUIRED_VARS MorvaDawn_LIBRARY)

if(MorvaDawn_FOUND AND NOT TARGET morva::dawn)
  add_library(morva::dawn SHARED IMPORTED)
  set_target_properties(morva::dawn PROPERTIES IMPORTED_LOCATION "${MorvaDawn_LIBRARY}" IMPORTED_NO_SONAME TRUE)
  get_filename_component(_dawn_libdir "${MorvaDawn_LIBRARY}" DIRECTORY)
  set(MORVA_DAWN_LIBDIR "${_dawn_libdir}" CACHE INTERNAL "")
endif()
