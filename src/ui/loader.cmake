# The in-memory library loader and the skin engine over a mapped image: no Qt, so the loader's
# tests and fuzzer link only this, and it builds without the window. Included from the folder's
# CMakeLists.txt (or from the top level when the window is left out). The system's virtual memory
# is one file per platform: memory_pages_posix.cpp (mmap) or memory_pages_win.cpp (VirtualAlloc).
if(WIN32)
  set(_corvane_loader_pages memory_pages_win.cpp)
else()
  set(_corvane_loader_pages memory_pages_posix.cpp)
endif()
add_library(corvane_ui_loader STATIC
  ${CMAKE_CURRENT_LIST_DIR}/memory_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/${_corvane_loader_pages}
  ${CMAKE_CURRENT_LIST_DIR}/engine_image_skin.cpp
)
corvane_expose_headers(corvane_ui_loader ui ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(corvane_ui_loader PUBLIC corvane_options)
