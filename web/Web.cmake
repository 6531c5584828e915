# The browser build's set-up, included by the root CMakeLists.txt when emcc compiles: the libraries
# web/build-libs made from Debian's sources (TUMBRELIX_WEB_LIBS, its prefix), the header-only ones
# copied beside them, the data's paths inside the page's file system, and the compile flags.
if(NOT TUMBRELIX_WEB_LIBS OR NOT EXISTS ${TUMBRELIX_WEB_LIBS}/lib/pkgconfig)
  message(FATAL_ERROR "TUMBRELIX_WEB_LIBS must name the prefix web/build-libs printed (make web sets it)")
endif()
# pkg-config finds the libraries built for the browser and nothing of the machine's.
set(ENV{PKG_CONFIG_LIBDIR} ${TUMBRELIX_WEB_LIBS}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

foreach(lib nlohmann_json::nlohmann_json glm::glm fmt::fmt)
  add_library(${lib} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${lib} SYSTEM INTERFACE ${TUMBRELIX_WEB_LIBS}/include)
endforeach()
target_compile_definitions(fmt::fmt INTERFACE FMT_HEADER_ONLY=1)

# The page's file system holds the data at fixed places (see web/CMakeLists.txt's packing).
set(TUMBRELIX_ASSET_DIR "/assets")
set(TUMBRELIX_GENERATED_DIR "/generated")

# The game catches its loaders' exceptions. web/compat fills in what this emscripten's libc++ lacks.
# Its clang warns that the coroutine names web/compat/coroutine lends to std are on their way out.
add_compile_options(-fexceptions "SHELL:-isystem ${CMAKE_SOURCE_DIR}/web/compat" -Wno-deprecated-experimental-coroutine)
add_link_options(-fexceptions)
