# What cmake --install puts where (GNU layout), the CMake and pkg-config packages for hosts that
# link the library, and the Debian package made from the same install.
include(CMakePackageConfigHelpers)

set(package_cmake_folder ${CMAKE_INSTALL_LIBDIR}/cmake/pdaselect)
install(TARGETS pdaselect pdaselect_header EXPORT pdaselectTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(TARGETS pda-host palmdat RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES README.md docs/firm-database-postgresql.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

install(EXPORT pdaselectTargets NAMESPACE pdaselect:: DESTINATION ${package_cmake_folder})
configure_package_config_file(cmake/pdaselectConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/pdaselectConfig.cmake INSTALL_DESTINATION ${package_cmake_folder})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/pdaselectConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pdaselectConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/pdaselectConfigVersion.cmake
        DESTINATION ${package_cmake_folder})

# The pkg-config file finds the install from its own place, so that it holds wherever the
# install is put (cmake --install --prefix, the Debian package).
set(pkgconfig_folder ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH pkgconfig_to_prefix ${CMAKE_INSTALL_PREFIX}/${pkgconfig_folder}
     ${CMAKE_INSTALL_PREFIX})
string(REGEX REPLACE "/$" "" pkgconfig_to_prefix "${pkgconfig_to_prefix}")
configure_file(cmake/pdaselect.pc.in ${CMAKE_CURRENT_BINARY_DIR}/pdaselect.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/pdaselect.pc DESTINATION ${pkgconfig_folder})

# cpack -G DEB: the run-time dependencies come from the binaries (dpkg-shlibdeps), except the
# Qt SQLite driver, a plugin that Qt loads by name and no link reveals.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VENDOR Kestrelon)
set(CPACK_PACKAGE_CONTACT "Kestrelon" CACHE STRING "The Maintainer of the Debian package")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "PDA data selection for Ledgrove: the library HandheldDataSelection, its header and tools")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6sql6-sqlite)
include(CPack)
