# The precompiled headers of the build (see the root CMakeLists.txt), each made once by a target of
# its own and reused by every target of the build that links what it holds.

# Off by default: a precompiled header holds the path of the build it was made in, so ccache finds
# none of its users' work in a fresh clone elsewhere (the sanitizer build compiled everything again
# in each new clone). It pays on a machine that builds from nothing: -DTUMBRELIX_PCH=ON.
option(TUMBRELIX_PCH "Precompile the heavy common headers, once for the whole build" OFF)

# The libraries whose usage requirements (definitions, options, include folders) a target's
# compiles take: those it links, and those they pass on, into the variable named by `out`.
function(tumbrelix_usage_closure target out)
  set(seen "")
  get_target_property(todo ${target} LINK_LIBRARIES)
  if(NOT todo)
    set(todo "")
  endif()
  while(todo)
    list(POP_FRONT todo lib)
    if(NOT TARGET ${lib} OR lib IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${lib})
    get_target_property(more ${lib} INTERFACE_LINK_LIBRARIES)
    if(more)
      list(APPEND todo ${more})
    endif()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# A library of one empty file whose precompiled header the others reuse; `links` are what the
# header's code needs, so it is made with the same definitions as its users.
function(tumbrelix_pch_owner name links)
  set(source ${CMAKE_BINARY_DIR}/pch/${name}.cpp)
  file(GENERATE OUTPUT ${source} CONTENT "// The precompiled header's own file: nothing to build.\n")
  add_library(${name} STATIC ${source})
  target_link_libraries(${name} PRIVATE ${links})
  # For C++ alone; a '>' inside a generator expression is spelt $<ANGLE-R>.
  set(headers ${ARGN})
  list(TRANSFORM headers REPLACE ">$" "$<ANGLE-R>")
  target_precompile_headers(${name} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${headers}>")
endfunction()

function(tumbrelix_precompile_headers folder)
  # The browser build keeps to what emscripten's compiler is known to take.
  if(NOT TUMBRELIX_PCH OR EMSCRIPTEN)
    return()
  endif()
  set(folders ${folder})
  set(targets "")
  while(folders)
    list(POP_FRONT folders dir)
    get_directory_property(here DIRECTORY ${dir} BUILDSYSTEM_TARGETS)
    get_directory_property(below DIRECTORY ${dir} SUBDIRECTORIES)
    list(APPEND targets ${here})
    list(APPEND folders ${below})
  endwhile()

  # The standard headers nearly every file reads, then the libraries that cost the most to parse.
  set(common <algorithm> <chrono> <functional> <map> <memory> <optional> <string> <string_view>
             <unordered_map> <vector> <nlohmann/json.hpp> <fmt/format.h>)
  set(base nlohmann_json::nlohmann_json fmt::fmt)
  tumbrelix_pch_owner(tumbrelix_pch "${base}" ${common})
  # gcc takes a precompiled header only ahead of any other code, and the tests' forced include
  # (tumbrelix_paths) comes first; clang loads it first whatever the order, so its builds give the
  # tests one of their own, with gtest.
  set(clang OFF)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(clang ON)
  endif()
  if(clang AND TARGET GTest::gtest)
    tumbrelix_pch_owner(tumbrelix_test_pch "${base};GTest::gtest" ${common} <gtest/gtest.h>)
  endif()
  # clang writes the headers' times into its precompiled header, which the compiler cache cannot
  # match across checkouts.
  if(clang)
    foreach(owner tumbrelix_pch tumbrelix_test_pch)
      if(TARGET ${owner})
        target_compile_options(${owner} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:SHELL:-Xclang -fno-pch-timestamp>")
      endif()
    endforeach()
  endif()

  foreach(target ${targets})
    get_target_property(kind ${target} TYPE)
    if(NOT kind MATCHES "^(STATIC_LIBRARY|EXECUTABLE|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(forced ${target} TUMBRELIX_FORCED_INCLUDE)
    if(forced AND NOT clang)
      continue()
    endif()
    # A target of a single file of its own gains nothing.
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "\\.cpp$")
    list(FILTER sources EXCLUDE REGEX "/paths/[^/]*\\.cpp$")
    list(LENGTH sources count)
    if(count LESS 2)
      continue()
    endif()
    # The header is made with its owner's definitions and options, which its users must share: it
    # goes only to what links the same libraries and takes nothing more from the others (SDL's
    # feature macros, say, change what the C library's headers declare).
    tumbrelix_usage_closure(${target} links)
    if(NOT "nlohmann_json::nlohmann_json" IN_LIST links OR NOT "fmt::fmt" IN_LIST links)
      continue()
    endif()
    set(plain ON)
    foreach(lib ${links})
      if(lib IN_LIST base OR lib MATCHES "^GTest::")
        continue()
      endif()
      get_target_property(definitions ${lib} INTERFACE_COMPILE_DEFINITIONS)
      get_target_property(options ${lib} INTERFACE_COMPILE_OPTIONS)
      if(definitions OR options)
        set(plain OFF)
      endif()
    endforeach()
    if(plain AND "GTest::gtest" IN_LIST links)
      if(TARGET tumbrelix_test_pch)
        target_precompile_headers(${target} REUSE_FROM tumbrelix_test_pch)
      endif()
    elseif(plain)
      target_precompile_headers(${target} REUSE_FROM tumbrelix_pch)
    endif()
  endforeach()
endfunction()
