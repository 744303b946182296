# What a Windows program of Corvane needs beside it to start: Qt's DLLs, Qt's plugins, the mingw
# runtime DLLs Qt's DLLs are linked against (Corvane's own programs carry theirs inside them), Qt's
# Chinese translation and a qt.conf that makes Qt look for all of them in the program's folder.
#
#   corvane_stage_windows_runtime(<target>)
#   corvane_install_windows_runtime(<target> <folder>)
#
# The first, after each build of the executable <target>, copies into its folder:
#   the Qt DLLs it links (Qt6Core, Qt6Gui, Qt6Widgets, Qt6Concurrent; Qt6Test for a test),
#   libstdc++-6.dll, libgcc_s_seh-1.dll, libwinpthread-1.dll (from the cross compiler),
#   platforms/ (qwindows.dll; qoffscreen.dll for tests and headless runs), styles/,
#   imageformats/qico.dll, translations/qtbase_zh_CN.qm (Debian's qt6-translations-l10n: the
#   .qm files are the same on every platform) and qt.conf ("Prefix = .").
# The second installs <target> and the same files under <folder> (relative to the install
# prefix), in the same layout: what an installer ships. This module is the one place that knows
# the list.
include_guard(GLOBAL)

# The files that are the same for every program, in the caller's scope.
function(_corvane_windows_runtime_files)
  set(mingw_dlls)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} does not know ${dll}")
    endif()
    list(APPEND mingw_dlls ${found})
  endforeach()

  set(plugins ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS})
  file(GLOB platforms ${plugins}/platforms/qwindows.dll ${plugins}/platforms/qoffscreen.dll)
  file(GLOB styles ${plugins}/styles/*.dll)
  file(GLOB imageformats ${plugins}/imageformats/qico.dll)
  if(NOT platforms MATCHES "qwindows.dll")
    message(FATAL_ERROR "The Windows Qt in ${QT6_INSTALL_PREFIX} has no platforms/qwindows.dll")
  endif()

  find_file(CORVANE_QTBASE_ZH_CN qtbase_zh_CN.qm PATHS /usr/share/qt6/translations
            NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
  if(NOT CORVANE_QTBASE_ZH_CN)
    message(FATAL_ERROR "qtbase_zh_CN.qm not found: install Debian's qt6-translations-l10n")
  endif()

  set(qt_conf ${CMAKE_BINARY_DIR}/windows-runtime/qt.conf)
  file(WRITE ${qt_conf} "[Paths]\nPrefix = .\n")

  set(CORVANE_WINDOWS_MINGW_DLLS ${mingw_dlls} PARENT_SCOPE)
  set(CORVANE_WINDOWS_PLATFORMS ${platforms} PARENT_SCOPE)
  set(CORVANE_WINDOWS_STYLES ${styles} PARENT_SCOPE)
  set(CORVANE_WINDOWS_IMAGEFORMATS ${imageformats} PARENT_SCOPE)
  set(CORVANE_WINDOWS_QT_CONF ${qt_conf} PARENT_SCOPE)
endfunction()

function(corvane_stage_windows_runtime target)
  _corvane_windows_runtime_files()
  set(dir $<TARGET_FILE_DIR:${target}>)
  set(copy ${CMAKE_COMMAND} -E copy_if_different)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}/platforms ${dir}/styles ${dir}/imageformats
            ${dir}/translations
    COMMAND ${copy} $<TARGET_RUNTIME_DLLS:${target}> ${CORVANE_WINDOWS_MINGW_DLLS}
            ${CORVANE_WINDOWS_QT_CONF} ${dir}
    COMMAND ${copy} ${CORVANE_WINDOWS_PLATFORMS} ${dir}/platforms
    COMMAND ${copy} ${CORVANE_WINDOWS_STYLES} ${dir}/styles
    COMMAND ${copy} ${CORVANE_WINDOWS_IMAGEFORMATS} ${dir}/imageformats
    COMMAND ${copy} ${CORVANE_QTBASE_ZH_CN} ${dir}/translations
    COMMAND_EXPAND_LISTS
    COMMENT "Qt and the mingw runtime beside ${target}"
    VERBATIM)
endfunction()

function(corvane_install_windows_runtime target destination)
  _corvane_windows_runtime_files()
  set(to ${destination})
  install(TARGETS ${target} RUNTIME DESTINATION ${to})
  install(FILES $<TARGET_RUNTIME_DLLS:${target}> ${CORVANE_WINDOWS_MINGW_DLLS}
                ${CORVANE_WINDOWS_QT_CONF} DESTINATION ${to})
  install(FILES ${CORVANE_WINDOWS_PLATFORMS} DESTINATION ${to}/platforms)
  install(FILES ${CORVANE_WINDOWS_STYLES} DESTINATION ${to}/styles)
  install(FILES ${CORVANE_WINDOWS_IMAGEFORMATS} DESTINATION ${to}/imageformats)
  install(FILES ${CORVANE_QTBASE_ZH_CN} DESTINATION ${to}/translations)
endfunction()
