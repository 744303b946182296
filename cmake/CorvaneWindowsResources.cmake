# The Windows resources of a program: the program's icon (what Explorer, the taskbar and the
# installer's shortcuts show) and its version information (product name and the project's
# version, shown in the file's properties). The icon is drawn at build time from the committed
# icon sizes in packaging/icons with ImageMagick, so it always matches the Linux icons and a
# rebuild gives the same bytes.
#   corvane_windows_resources(TARGET DESCRIPTION)
find_program(CORVANE_IMAGEMAGICK_CONVERT convert REQUIRED)
set(CORVANE_WINDOWS_ICON ${CMAKE_BINARY_DIR}/resources/corvane.ico)
set(_corvane_icon_pngs)
foreach(size 16 24 32 48 64 128 256)
  list(APPEND _corvane_icon_pngs ${PROJECT_SOURCE_DIR}/packaging/icons/corvane-${size}.png)
endforeach()
add_custom_command(
  OUTPUT ${CORVANE_WINDOWS_ICON}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/resources
  COMMAND ${CORVANE_IMAGEMAGICK_CONVERT} ${_corvane_icon_pngs} ${CORVANE_WINDOWS_ICON}
  DEPENDS ${_corvane_icon_pngs}
  COMMENT "Drawing corvane.ico"
  VERBATIM)
add_custom_target(corvane_windows_icon DEPENDS ${CORVANE_WINDOWS_ICON})

function(corvane_windows_resources target description)
  get_target_property(output_name ${target} OUTPUT_NAME)
  if(NOT output_name)
    set(output_name ${target})
  endif()
  set(CORVANE_RC_DESCRIPTION "${description}")
  set(CORVANE_RC_FILE_NAME "${output_name}.exe")
  set(CORVANE_RC_ICON "${CORVANE_WINDOWS_ICON}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}.rc)
  configure_file(${PROJECT_SOURCE_DIR}/cmake/corvane.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
  set_source_files_properties(${rc} PROPERTIES OBJECT_DEPENDS ${CORVANE_WINDOWS_ICON})
  add_dependencies(${target} corvane_windows_icon)
endfunction()
