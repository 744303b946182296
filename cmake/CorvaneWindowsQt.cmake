# The Windows Qt: qtbase built by scripts/windows/deps.sh --with-qt into one of the
# CORVANE_WINDOWS_DEPS folders (found through the toolchain file's find root). Its code
# generators (moc, rcc, uic) run on the build machine: Debian's host tools of the same version
# (qt6-base-dev-tools), which the cross-built Qt's CMake files find through QT_HOST_PATH.
set(QT_HOST_PATH /usr CACHE PATH "Root of the host Qt whose tools the Windows Qt runs")
set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake
    CACHE PATH "CMake files of the host Qt whose tools the Windows Qt runs")
include(CorvaneWindowsRuntime)
