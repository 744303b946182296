# One INTERFACE target carries the language level, warnings and sanitizer switches for every
# target of the project.
add_library(corvane_options INTERFACE)
target_compile_features(corvane_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(corvane_options INTERFACE -Wall -Wextra -Wpedantic)
# A warning is a fault to mend, not to scroll past: the dev preset (and so `make lint`) fails on
# one.
option(CORVANE_WERROR "Treat compiler warnings as errors" OFF)
if(CORVANE_WERROR)
  target_compile_options(corvane_options INTERFACE -Werror)
endif()
# Clang checks the locking rules written as annotations (base/thread_annotations.h); a broken
# rule fails the build, like a data race it would let through.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(corvane_options INTERFACE -Wthread-safety -Werror=thread-safety)
endif()

if(CORVANE_SANITIZE OR CORVANE_FUZZ)
  set(_corvane_san -fsanitize=address,undefined -fno-sanitize-recover=undefined
                   -fno-omit-frame-pointer)
  if(CORVANE_FUZZ)
    # Instrument every library for coverage; only the fuzz targets link libFuzzer's main.
    list(APPEND _corvane_san -fsanitize=fuzzer-no-link)
  endif()
  target_compile_options(corvane_options INTERFACE ${_corvane_san})
  target_link_options(corvane_options INTERFACE -fsanitize=address,undefined)
endif()

# Each library exposes only its own folder's headers, as "<folder>/name.h", to itself and to the
# targets that link it: an include from a folder the target does not link fails to compile, so
# the layer rule (scripts/check_layers.sh) is backed by the compiler. The folder is reached
# through a link in the build tree, one include directory per folder.
function(corvane_expose_headers target folder source_dir)
  set(exposed ${CMAKE_BINARY_DIR}/include/${folder})
  file(MAKE_DIRECTORY ${exposed})
  if(NOT EXISTS ${exposed}/${folder})
    file(CREATE_LINK ${source_dir} ${exposed}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${target} PUBLIC ${exposed})
endfunction()
