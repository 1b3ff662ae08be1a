# V8 10.2 as shipped inside Debian's libnode, unpacked into ${MORVA_DEPS_DIR}/v8 by scripts/bootstrap.
# Defines the imported target morva::v8.
set(_v8_prefix "${MORVA_DEPS_DIR}/v8/usr")
find_path(MorvaV8_INCLUDE_DIR v8.h PATHS "${_v8_prefix}/include/node" NO_DEFAULT_PATH)
find_library(MorvaV8_LIBRARY NAMES node PATHS "${_v8_prefix}/lib/x86_64-linux-gnu" NO_DEFAULT_PATH)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(MorvaV8 REQUIRED_VARS MorvaV8_LIBRARY MorvaV8_INCLUDE_DIR)

if(MorvaV8_FOUND AND NOT TARGET morva::v8)
  add_library(morva::v8 SHARED IMPORTED)
  set_target_properties(morva::v8 PROPERTIES
    IMPORTED_LOCATION "${MorvaV8_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${MorvaV8_INCLUDE_DIR}"
    # The prefix's headers must win over any other node headers on the system.
    INTERFACE_COMPILE_OPTIONS "-isystem;${MorvaV8_INCLUDE_DIR}")
  get_filename_component(_v8_libdir "${MorvaV8_LIBRARY}" DIRECTORY)
  set(MORVA_V8_LIBDIR "${_v8_libdir}" CACHE INTERNAL "")
endif()
