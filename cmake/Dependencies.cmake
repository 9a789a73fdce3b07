# Every library comes from Debian 12 packages (scripts/deps installs them).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(glm REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(fmt REQUIRED)
find_package(spdlog REQUIRED)
find_package(CLI11 REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(TinyGLTF QUIET)

# stb: header-only declarations, the implementation is compiled once in engine/render.
if(NOT TARGET quillora_stb)
  add_library(quillora_stb INTERFACE)
  target_include_directories(quillora_stb SYSTEM INTERFACE /usr/include/stb)
endif()

pkg_check_modules(EGL IMPORTED_TARGET egl)
pkg_check_modules(GLES IMPORTED_TARGET glesv2)
pkg_check_modules(SDL2 IMPORTED_TARGET sdl2)
pkg_check_modules(RE2 IMPORTED_TARGET re2)

# libstb ships the compiled stb_image / stb_image_write implementation; engine/render links it.
find_library(QUILLORA_STB_LIBRARY NAMES stb REQUIRED)

# engine/vrm decodes textures and tools/avatar-gen encodes PNGs with the same libstb.
if(NOT TARGET quillora_libstb)
  add_library(quillora_libstb INTERFACE)
  target_link_libraries(quillora_libstb INTERFACE quillora_stb ${QUILLORA_STB_LIBRARY})
endif()

# qrcodegen (C++): QR symbols of simulated prints.
if(NOT TARGET quillora_qrcodegen)
  find_library(QUILLORA_QRCODEGEN_LIB qrcodegencpp REQUIRED)
  add_library(quillora_qrcodegen INTERFACE)
  target_link_libraries(quillora_qrcodegen INTERFACE ${QUILLORA_QRCODEGEN_LIB})
endif()

# libdeflate: whole-buffer inflate for the PNG fast path in engine/render.
find_library(QUILLORA_DEFLATE_LIBRARY NAMES deflate REQUIRED)
# ISA-L: streaming inflate (about libdeflate's speed) for PNGs decoded straight into textures a strip at a time.
find_library(QUILLORA_ISAL_LIBRARY NAMES isal REQUIRED)

# FreeType: glyph metrics and rasters for engine/ui text.
pkg_check_modules(FREETYPE IMPORTED_TARGET freetype2)

# zxing-cpp: QR detection and decoding in engine/qr (text as UTF-8).
if(NOT TARGET quillora_zxing)
  pkg_check_modules(ZXING REQUIRED IMPORTED_TARGET zxing)
  add_library(quillora_zxing INTERFACE)
  target_link_libraries(quillora_zxing INTERFACE PkgConfig::ZXING)
  target_compile_definitions(quillora_zxing INTERFACE ZX_USE_UTF8)
endif()

# engine/net: libcurl (TLS, progress, time-outs); engine/hosting: libsodium (cache encryption, PKCE hash);
# tools/hub-sim and the net tests: cpp-httplib loopback servers.
pkg_check_modules(CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(HTTPLIB IMPORTED_TARGET cpp-httplib)
# engine/ar/sim: the simulated world's hosted files are served over TLS with a key made at start.
find_package(OpenSSL REQUIRED)
if(NOT TARGET PkgConfig::HTTPLIB)
  message(FATAL_ERROR "libcpp-httplib-dev is needed (engine/hosting's loopback sign-in listener, hub-sim)")
endif()
