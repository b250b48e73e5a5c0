# Installing and packaging: the program, its manual page and, in the
# usual places, its copyright and changelog; nothing else (the sample
# generator and the tests stay in the build tree).
include(GNUInstallDirs)

if(WIN32)
  # A zip for Windows users: vortanelle.exe, a README.txt written for
  # them, the manual for Windows and the licence, the texts with CR LF
  # line ends. Building the program writes the texts, so that the zip can
  # be made once the program alone is built.
  install(TARGETS vortanelle RUNTIME DESTINATION .)
  set(VORTANELLE_WINDOWS_TEXTS ${CMAKE_BINARY_DIR}/windows-texts)
  # Each text of the zip, then its source.
  set(windows_texts
    README.txt packaging/README-windows.txt
    vortanelle.txt docs/vortanelle-windows.txt
    LICENSE.txt LICENSE)
  set(windows_text_files "")
  while(windows_texts)
    list(POP_FRONT windows_texts name source)
    set(text ${VORTANELLE_WINDOWS_TEXTS}/${name})
    add_custom_command(
      OUTPUT ${text}
      COMMAND ${CMAKE_COMMAND} -DIN=${CMAKE_SOURCE_DIR}/${source} -DOUT=${text}
              -P ${CMAKE_SOURCE_DIR}/cmake/WindowsTexts.cmake
      DEPENDS ${CMAKE_SOURCE_DIR}/${source} ${CMAKE_SOURCE_DIR}/cmake/WindowsTexts.cmake
      COMMENT "Writing ${name} for Windows")
    list(APPEND windows_text_files ${text})
  endwhile()
  add_custom_target(windows-texts ALL DEPENDS ${windows_text_files})
  add_dependencies(vortanelle windows-texts)
  install(FILES ${windows_text_files} DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME vortanelle-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  install(TARGETS vortanelle RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The manual page and the changelog compressed as Debian keeps them,
  # without a time stamp so that the same sources give the same bytes.
  set(VORTANELLE_GZIPPED ${CMAKE_BINARY_DIR}/gzipped)
  foreach(source docs/vortanelle.1 packaging/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(
      OUTPUT ${VORTANELLE_GZIPPED}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${VORTANELLE_GZIPPED}
      COMMAND gzip -9nc ${CMAKE_SOURCE_DIR}/${source} > ${VORTANELLE_GZIPPED}/${name}.gz
      DEPENDS ${CMAKE_SOURCE_DIR}/${source}
      VERBATIM)
    list(APPEND VORTANELLE_GZIPPED_FILES ${VORTANELLE_GZIPPED}/${name}.gz)
  endforeach()
  add_custom_target(gzipped-docs ALL DEPENDS ${VORTANELLE_GZIPPED_FILES})
  install(FILES ${VORTANELLE_GZIPPED}/vortanelle.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${VORTANELLE_GZIPPED}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
  # A Debian package: `cpack -G DEB` in the build directory.
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
endif()

set(CPACK_PACKAGE_NAME vortanelle)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "VORTANELLE developers")
set(CPACK_PACKAGE_CONTACT "VORTANELLE developers <vortanelle@example.org>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "VORTANELLE developers <vortanelle@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "rebuild the name file of a PAF 2 genealogy database")
set(CPACK_PACKAGE_DESCRIPTION "\
This program rebuilds NAME2.DAT of a PAF 2 database so that it holds
only the names that individuals and marriages still use, rewriting the
name pointers of INDIV2.DAT and MARR2.DAT, and can standardise place
names on the way. The files it replaces are kept in a backup folder,
from which vortanelle --undo restores them.")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
find_program(VORTANELLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VORTANELLE_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6")
endif()
include(CPack)

if(TARGET vortanelle_tests AND NOT WIN32)
  # The test that --help and the manual page agree reads the page here.
  # So do the tests that the version and the licence agree everywhere.
  target_compile_definitions(vortanelle_tests PRIVATE
    MAN_PAGE="${CMAKE_SOURCE_DIR}/docs/vortanelle.1"
    SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  # Installs, stripped, into a temporary prefix and runs what it installed:
  # whatever builds the tests builds what is installed too.
  add_dependencies(vortanelle_tests gzipped-docs)
  add_test(NAME install_into_temporary_prefix
           COMMAND ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh
                   ${CMAKE_BINARY_DIR} $<TARGET_FILE:vortanelle>)
endif()
