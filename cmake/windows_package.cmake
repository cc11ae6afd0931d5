# The whole program on Windows: a program without a console window, and an install step that
# gathers nimbrel.exe, Qt's libraries and plugins (windeployqt) and logo.ico in one folder:
#   cmake --install build/windows-msvc --prefix dist/Nimbrel
set_target_properties(nimbrel PROPERTIES WIN32_EXECUTABLE ON)

install(TARGETS nimbrel RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/logo.ico ${PROJECT_SOURCE_DIR}/logo.png DESTINATION . OPTIONAL)

get_target_property(nimbrel_qmake Qt5::qmake IMPORTED_LOCATION)
get_filename_component(nimbrel_qt_bin "${nimbrel_qmake}" DIRECTORY)
find_program(NIMBREL_WINDEPLOYQT windeployqt HINTS "${nimbrel_qt_bin}" REQUIRED)
# Qt's own translations stay: the standard dialogs speak Chinese with them.
install(CODE "execute_process(COMMAND \"${NIMBREL_WINDEPLOYQT}\" --release --no-opengl-sw
                                      \"\${CMAKE_INSTALL_PREFIX}/nimbrel.exe\"
                              COMMAND_ERROR_IS_FATAL ANY)")
