# Installing and packaging: the program and its manual page, nothing else
# (the sample generator and the tests stay in the build tree).
include(GNUInstallDirs)

install(TARGETS vortanelle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/docs/vortanelle.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# A Debian package: `cpack -G DEB` in the build directory.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vortanelle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VORTANELLE developers")
set(CPACK_PACKAGE_CONTACT "VORTANELLE developers")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VORTANELLE developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "rebuild the name file of a PAF 2 genealogy database")
set(CPACK_PACKAGE_DESCRIPTION "\
VORTANELLE rebuilds NAME2.DAT of a PAF 2 database so that it holds only
the names that individuals and marriages still use, rewriting the name
pointers of INDIV2.DAT and MARR2.DAT, and can standardise place names
on the way. The files it replaces are kept in a backup folder, from
which vortanelle --undo restores them.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
find_program(VORTANELLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VORTANELLE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()
include(CPack)

if(TARGET vortanelle_tests)
  # The test that --help and the manual page agree reads the page here.
  target_compile_definitions(vortanelle_tests PRIVATE
    MAN_PAGE="${CMAKE_SOURCE_DIR}/docs/vortanelle.1")
  # Installs into a temporary prefix and runs what it installed.
  add_test(NAME install_into_temporary_prefix
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh
                   ${CMAKE_BINARY_DIR} $<TARGET_FILE:vortanelle>)
endif()
