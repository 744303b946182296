# The libraries of the Windows build, from the folder scripts/windows/deps.sh fills
# (CORVANE_WINDOWS_DEPS, searched through the toolchain file's find root). They are static
# libraries with CMake package files rather than pkg-config files, so the targets the Linux build
# takes from pkg-config are made here under the same names: the folders' CMake files stay the same
# on both platforms.
set(OPENSSL_USE_STATIC_LIBS ON)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
# Static libcrypto reaches the system's sockets, certificate store and random source.
set_property(TARGET OpenSSL::Crypto APPEND PROPERTY INTERFACE_LINK_LIBRARIES ws2_32 crypt32 bcrypt
                                                                              user32 advapi32)
# zlib inside the programs (Debian's libz-mingw-w64-dev has libz.a beside the import library), so
# no zlib1.dll has to travel with them; set before libcurl's package file looks for it too.
set(ZLIB_USE_STATIC_LIBS ON)
# A build folder configured before kept the import library in its cache.
if(ZLIB_LIBRARY_RELEASE MATCHES "\\.dll\\.a$")
  unset(ZLIB_LIBRARY_RELEASE CACHE)
endif()
find_package(CURL CONFIG REQUIRED)
find_package(re2 CONFIG REQUIRED)
find_package(ZLIB REQUIRED)

add_library(PkgConfig::RE2 INTERFACE IMPORTED)
target_link_libraries(PkgConfig::RE2 INTERFACE re2::re2)

find_path(CORVANE_XLSXWRITER_INCLUDE xlsxwriter.h REQUIRED)
find_library(CORVANE_XLSXWRITER_LIBRARY xlsxwriter REQUIRED)
# Its MD5 comes from libcrypto (scripts/windows/deps.sh says why). As an imported static library
# (not a bare file name) it tells CMake so, which then puts libcrypto after it on every link line.
add_library(corvane_xlsxwriter_static STATIC IMPORTED)
set_target_properties(corvane_xlsxwriter_static PROPERTIES
  IMPORTED_LOCATION ${CORVANE_XLSXWRITER_LIBRARY}
  INTERFACE_LINK_LIBRARIES "ZLIB::ZLIB;OpenSSL::Crypto")
add_library(PkgConfig::XLSXWRITER INTERFACE IMPORTED)
target_include_directories(PkgConfig::XLSXWRITER INTERFACE ${CORVANE_XLSXWRITER_INCLUDE})
target_link_libraries(PkgConfig::XLSXWRITER INTERFACE corvane_xlsxwriter_static)

# CLI11 is header-only and the same for every target: Debian's headers (libcli11-dev) are copied
# into the build tree, so the host's /usr/include never reaches the cross compiler.
file(COPY /usr/include/CLI DESTINATION ${CMAKE_BINARY_DIR}/include/cli11)
add_library(CLI11::CLI11 INTERFACE IMPORTED)
target_include_directories(CLI11::CLI11 INTERFACE ${CMAKE_BINARY_DIR}/include/cli11)

# cpp-httplib in its header-only form (scripts/windows/deps.sh installs the header from Debian's
# source package), compiled into each program that uses it, over Windows sockets. This build has
# OpenSSL's libcrypto but not its ssl library, so there is no HTTPS server here: the simulator's
# HTTPS listener, and the tests that need one, are Linux-only (sandbox/tls_server_none.cpp).
find_path(CORVANE_HTTPLIB_INCLUDE httplib.h REQUIRED)
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED)
target_include_directories(PkgConfig::HTTPLIB INTERFACE ${CORVANE_HTTPLIB_INCLUDE})
target_link_libraries(PkgConfig::HTTPLIB INTERFACE ws2_32)
