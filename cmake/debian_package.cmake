# The Debian package (scripts/package): the program in /usr/bin, its menu entry with an English
# and a Chinese name, its icon in the hicolor theme, and an XDG autostart entry that stays off
# until a user switches it on in the settings. The dependencies come from the libraries the
# program links (dpkg-shlibdeps).
include(GNUInstallDirs)
# The package needs the program only: installing builds no test or benchmark first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(nimbrel_pkg ${PROJECT_SOURCE_DIR}/packaging/linux)
set(NIMBREL_DEB_VERSION ${PROJECT_VERSION}-1)
set(nimbrel_docdir ${CMAKE_INSTALL_DATADIR}/doc/nimbrel)

install(TARGETS nimbrel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${nimbrel_pkg}/nimbrel.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${nimbrel_pkg}/nimbrel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${nimbrel_pkg}/nimbrel-autostart.desktop DESTINATION /etc/xdg/autostart
        RENAME nimbrel.desktop)
install(FILES ${nimbrel_pkg}/copyright DESTINATION ${nimbrel_docdir})

# Debian wants the changelog and the manual page compressed without a time stamp of their own.
configure_file(${nimbrel_pkg}/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog.Debian @ONLY)
configure_file(${nimbrel_pkg}/nimbrel.1 ${CMAKE_BINARY_DIR}/packaging/nimbrel.1 COPYONLY)
execute_process(COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog.Debian
                                   ${CMAKE_BINARY_DIR}/packaging/nimbrel.1)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz DESTINATION ${nimbrel_docdir})
install(FILES ${CMAKE_BINARY_DIR}/packaging/nimbrel.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The autostart entry lives in /etc, so it is a configuration file the administrator may edit.
file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "/etc/xdg/autostart/nimbrel.desktop\n")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME nimbrel)
set(CPACK_PACKAGE_VENDOR "The Nimbrel developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "prompt snippets summoned by a hotkey")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Nimbrel keeps a personal library of prompts and other text snippets in a\n"
    "small tray program. A hotkey (a double tap of Alt by default) summons a\n"
    "panel at the mouse pointer, and one click copies a snippet and pastes it into\n"
    "the window that had the focus.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Nimbrel developers <nimbrel@example.org>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-microhei | fonts-noto-cjk")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Only the program's own files: no headers or test programs of the build go in.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
