# One place that finds every third-party library; libraries link the targets named here.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

find_package(MorvaV8 REQUIRED)
find_package(MorvaDawn REQUIRED)

find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(nlohmann_json 3.11 REQUIRED)
find_package(spdlog REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
find_package(LibArchive REQUIRED)
find_package(Boost 1.74 REQUIRED)
find_package(TinyGLTF REQUIRED)

# pkg-config names, each becoming PkgConfig::<NAME>.
foreach(spec
    "SDL2 sdl2" "GUMBO gumbo" "TOMLPP tomlplusplus" "RE2 re2" "ZSTD libzstd"
    "BROTLIDEC libbrotlidec" "BROTLIENC libbrotlienc" "WOFF2DEC libwoff2dec" "WOFF2ENC libwoff2enc"
    "FONTCONFIG fontconfig" "FREETYPE freetype2" "HARFBUZZ harfbuzz" "CAIRO cairo"
    "RSVG librsvg-2.0" "PNG libpng" "JPEG libjpeg" "WEBP libwebp" "WEBPDEMUX libwebpdemux"
    "LCMS2 lcms2" "UUID uuid" "X11 x11" "XCURSOR xcursor" "XI xi" "GEOCLUE libgeoclue-2.0"
    "GST gstreamer-1.0" "GST_APP gstreamer-app-1.0" "GST_VIDEO gstreamer-video-1.0" "GST_AUDIO gstreamer-audio-1.0"
    "LIBSECRET libsecret-1" "LIBPSL libpsl" "WEBKIT_GTK webkit2gtk-4.1" "GTK3 gtk+-3.0")
  separate_arguments(parts UNIX_COMMAND "${spec}")
  list(GET parts 0 var)
  list(GET parts 1 module)
  pkg_check_modules(${var} REQUIRED IMPORTED_TARGET ${module})
endforeach()

# valijson is header only and ships no CMake or pkg-config file.
find_path(VALIJSON_INCLUDE_DIR valijson/validator.hpp REQUIRED)
add_library(morva_valijson INTERFACE)
target_include_directories(morva_valijson SYSTEM INTERFACE "${VALIJSON_INCLUDE_DIR}")
target_link_libraries(morva_valijson INTERFACE nlohmann_json::nlohmann_json)
# Without it the validator aborts the program on a schema it cannot compile; every user catches the throw.
target_compile_definitions(morva_valijson INTERFACE VALIJSON_USE_EXCEPTIONS=1)
add_library(morva::valijson ALIAS morva_valijson)

find_library(GIF_LIBRARY gif REQUIRED)
