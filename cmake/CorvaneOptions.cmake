# One INTERFACE target carries the language level, warnings and sanitizer switches for every
# target of the project.
add_library(corvane_options INTERFACE)
target_compile_features(corvane_options INTERFACE cxx_std_20)
set(CMAKE_CXX_EXTENSIONS OFF)
target_compile_options(corvane_options INTERFACE -Wall -Wextra -Wpedantic)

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
