# The in-memory library loader and the skin engine over a mapped image: no Qt, so the loader's
# tests and fuzzer link only this. Included from the folder's CMakeLists.txt.
add_library(corvane_ui_loader STATIC
  ${CMAKE_CURRENT_LIST_DIR}/memory_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/engine_image_skin.cpp
)
corvane_expose_headers(corvane_ui_loader ui ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(corvane_ui_loader PUBLIC corvane_options)
