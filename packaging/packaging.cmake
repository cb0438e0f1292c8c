# Installation and the Debian package: the three programs into bin/ (and
# the window front end's module into lib/zephtron/, where the program looks
# for it from its own folder), the
# manual pages (written from man/ with the version, compressed as Debian
# keeps them) into the man folders, the README and the examples (a
# configuration file written from the program's own sample, the systemd
# user unit) into the doc folder. `cmake --install build --prefix P` installs
# them; `cpack -G DEB` in the build folder makes the package.
include(GNUInstallDirs)

set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS zephtron airstation rttymodem RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS zephtron_window_module LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zephtron)

# The pages as man(1) reads them, in build-dir/man/.
set(ZEPHTRON_MAN_PAGES zephtron.1 airstation.1 rttymodem.1 zephtron.conf.5)
set(man_outputs)
foreach(page ${ZEPHTRON_MAN_PAGES})
  configure_file(${CMAKE_SOURCE_DIR}/man/${page} ${CMAKE_BINARY_DIR}/man/${page} @ONLY)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/man/${page}.gz
                     COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/man/${page} > ${CMAKE_BINARY_DIR}/man/${page}.gz
                     DEPENDS ${CMAKE_BINARY_DIR}/man/${page}
                     COMMENT "Compressing the manual page ${page}")
  list(APPEND man_outputs ${CMAKE_BINARY_DIR}/man/${page}.gz)
  string(REGEX REPLACE ".*\\.([0-9])$" "\\1" section ${page})
  install(FILES ${CMAKE_BINARY_DIR}/man/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

add_executable(write_sample_config ${CMAKE_SOURCE_DIR}/packaging/write_sample_config.cpp)
target_link_libraries(write_sample_config PRIVATE zephtron_core)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/zephtron.conf
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/doc
                   COMMAND write_sample_config ${CMAKE_BINARY_DIR}/doc/zephtron.conf
                   DEPENDS write_sample_config
                   COMMENT "Writing the example configuration file")
add_custom_target(zephtron_docs ALL DEPENDS ${man_outputs} ${CMAKE_BINARY_DIR}/doc/zephtron.conf)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The unit names the program where this installation puts it (the prefix
# is known only when installing: --prefix, or /usr in the package).
install(CODE "
  set(ZEPHTRON_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(\"${CMAKE_SOURCE_DIR}/packaging/zephtron.service.in\"
                 \"${CMAKE_BINARY_DIR}/doc/zephtron.service\" @ONLY)")
install(FILES ${CMAKE_BINARY_DIR}/doc/zephtron.conf ${CMAKE_BINARY_DIR}/doc/zephtron.service
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)

# The Debian package, zephtron_VERSION-1_ARCH.deb.
set(ZEPHTRON_MAINTAINER "ZEPHTRON maintainers <zephtron@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zephtron)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "full-screen radio-teletype terminal for amateur-radio stations")
# CPack puts the summary above it as the first line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "ZEPHTRON receives and sends Baudot and ASCII radio-teletype (RTTY) through a
terminal unit on a serial port or through a sound card with its own AFSK
modem. It types ahead, sends message ports, identifies in Morse code and
keys the transmitter (RTS, a serial line or Hamlib), prints, saves and
loads files, edits picture files and runs an unattended picture server.
It runs in any UTF-8 xterm-compatible terminal of 80 x 25, tmux or the
Linux console.
.
The package also holds airstation, a plain station on the simulated air
channel, and rttymodem, the modem on its own for WAV files.")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZEPHTRON_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's default console font (--font) is console-setup-linux's:
# suggested, not recommended, since the terminal needs no font and the
# package would bring keyboard-configuration's questions onto a headless
# machine (a desktop has it anyway).
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "tmux, hamlib-utils, cups-client, console-setup-linux")
include(CPack)
