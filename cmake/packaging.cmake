# Installation on Linux (`cmake --install`) and the Debian package (`make package`, CPack's DEB
# generator). Everything installed belongs to the component morqa_package, which is all the .deb
# takes, so an install rule added elsewhere for another platform's archive never slips into it.
if(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()
if(NOT TARGET morqa-capture OR NOT TARGET morqa-sim)
  message(STATUS "The viewer or the simulator is not built: nothing to install or package")
  return()
endif()

include(GNUInstallDirs)
set(morqa_package_name morqa-capture)
set(morqa_package_component morqa_package)
set(morqa_doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/${morqa_package_name})

install(TARGETS morqa-capture morqa-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${morqa_package_component})

# Man pages carry the project's version and are installed compressed, as Debian's policy asks
# (gzip -n: no name or time stamp inside, so the same sources give the same bytes).
find_program(MORQA_GZIP gzip REQUIRED)
set(morqa_man_pages)
foreach(page morqa-capture.1 morqa-sim.1)
  configure_file(${PROJECT_SOURCE_DIR}/docs/${page}.in ${CMAKE_CURRENT_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz
    COMMAND ${MORQA_GZIP} -9 -n -c ${CMAKE_CURRENT_BINARY_DIR}/man/${page} > ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz
    DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/man/${page}
    COMMENT "Compressing the man page ${page}")
  list(APPEND morqa_man_pages ${CMAKE_CURRENT_BINARY_DIR}/man/${page}.gz)
endforeach()
add_custom_target(morqa_man_pages ALL DEPENDS ${morqa_man_pages})
install(FILES ${morqa_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${morqa_package_component})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/morqa-capture.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications COMPONENT ${morqa_package_component})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/morqa-capture.svg
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor/scalable/apps COMPONENT ${morqa_package_component})

set(morqa_changelog ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz)
add_custom_command(
  OUTPUT ${morqa_changelog}
  COMMAND ${MORQA_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${morqa_changelog}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog
  COMMENT "Compressing the changelog")
add_custom_target(morqa_changelog ALL DEPENDS ${morqa_changelog})
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${morqa_changelog}
        DESTINATION ${morqa_doc_dir} COMPONENT ${morqa_package_component})
# What lintian reports of the package that is no fault, each with its reason (packaging/lintian-overrides).
install(FILES ${PROJECT_SOURCE_DIR}/packaging/lintian-overrides DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides
        RENAME ${morqa_package_name} COMPONENT ${morqa_package_component})
# The window's text is drawn with glyphs of the Terminus Font built into the program; its licence
# goes with it.
install(FILES ${MORQA_OSD_FONT_LICENCE} DESTINATION ${morqa_doc_dir} COMPONENT ${morqa_package_component})

# The Debian package. Its dependencies come from the binaries (dpkg-shlibdeps), not from a list.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${morqa_package_name})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};${morqa_package_component};/")
set(CPACK_STRIP_FILES ON)
set(CPACK_MORQA_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/strip-notes.cmake)
set(MORQA_PACKAGE_MAINTAINER "Morqa Screen Capture maintainers <maintainers@morqa-capture.example>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_PACKAGE_CONTACT "${MORQA_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${MORQA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live viewer for the screen of a device on a serial port")
set(CPACK_PACKAGE_DESCRIPTION [=[
Morqa Screen Capture shows, live, in a window, the screen of a device
plugged into the computer by a serial cable or a USB-serial adapter. The
device streams its screen as frames of colour codes, which the viewer draws
through a fixed 256-colour palette, optionally zoomed. It reconnects by
itself when the device comes back, saves screenshots as PNG and records
animated GIFs, and can capture frames without a window for test rigs.

The package also contains morqa-sim, which plays such a device on a
pseudo-terminal or a serial port, for trying the viewer without hardware.

Serial devices belong to the group dialout: add your user to it to use them.]=])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The menu entry's captures go to the pictures folder xdg-user-dir names (~/Pictures without it).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xdg-user-dirs)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
