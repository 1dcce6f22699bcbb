# Installing and packaging: `cmake --install` puts the programs, the assets (quorb_asset_manifest),
# the desktop entry, the icons and the server's unit under the prefix; `make package` (CPack) makes
# two Debian packages of them, quorb (component app) and quorb-server (component server), their
# dependencies read from the programs' shared libraries by dpkg-shlibdeps.

set(QUORB_PACKAGING_DIR ${CMAKE_SOURCE_DIR}/packaging)
set(QUORB_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${QUORB_PACKAGING_OUT})

if(TARGET quorb)
  install(TARGETS quorb RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT app)
endif()
if(TARGET quorb-db)
  install(TARGETS quorb-db RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT app)
endif()
install(FILES ${QUORB_PACKAGING_DIR}/quorb.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT app)
foreach(n 48 128 256)
  install(FILES ${QUORB_ASSET_DIR}/icon/quorb-${n}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${n}x${n}/apps RENAME quorb.png
    COMPONENT app)
endforeach()

# Each package's copyright, changelog and manual pages, as Debian wants them (compressed the same
# way on every build).
find_program(QUORB_GZIP gzip REQUIRED)
execute_process(COMMAND ${QUORB_GZIP} -9nc ${QUORB_PACKAGING_DIR}/changelog
  OUTPUT_FILE ${QUORB_PACKAGING_OUT}/changelog.Debian.gz)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QUORB_PACKAGING_DIR}/changelog)
foreach(component app server)
  if(component STREQUAL "app")
    set(package quorb)
    set(pages quorb quorb-db)
  else()
    set(package quorb-server)
    set(pages quorb-server)
  endif()
  install(FILES ${QUORB_PACKAGING_DIR}/copyright ${QUORB_PACKAGING_OUT}/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  foreach(page ${pages})
    execute_process(COMMAND ${QUORB_GZIP} -9nc ${QUORB_PACKAGING_DIR}/man/${page}.1
      OUTPUT_FILE ${QUORB_PACKAGING_OUT}/${page}.1.gz)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
      ${QUORB_PACKAGING_DIR}/man/${page}.1)
    install(FILES ${QUORB_PACKAGING_OUT}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
      COMPONENT ${component})
  endforeach()
endforeach()

if(TARGET quorb-server)
  target_compile_definitions(quorb_server PRIVATE QUORB_VERSION="${QUORB_VERSION}")
  install(TARGETS quorb-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
  # The unit names the program and its guide by where they are installed: its source says
  # /usr/local, where server/DEPLOY.md installs by hand; the prefix is known only when installing.
  set(unit_source ${CMAKE_SOURCE_DIR}/server/deploy/quorb-server.service)
  set(unit_out ${QUORB_PACKAGING_OUT}/quorb-server.service)
  install(CODE "
    file(READ \"${unit_source}\" unit)
    string(REPLACE \"/usr/local/\" \"\${CMAKE_INSTALL_PREFIX}/\" unit \"\${unit}\")
    file(WRITE \"${unit_out}\" \"\${unit}\")"
    COMPONENT server)
  install(FILES ${unit_out} DESTINATION lib/systemd/system COMPONENT server)
  install(FILES ${CMAKE_SOURCE_DIR}/server/DEPLOY.md
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorb-server COMPONENT server)
  install(FILES ${CMAKE_SOURCE_DIR}/server/deploy/server.toml
    ${CMAKE_SOURCE_DIR}/server/deploy/nginx-quorb.conf
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quorb-server/examples COMPONENT server)
endif()

# The Debian packages.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorb)
set(CPACK_PACKAGE_VERSION ${QUORB_VERSION})
set(CPACK_PACKAGE_VENDOR "Quorb")
set(CPACK_PACKAGE_CONTACT "Quorb maintainers <maintainers@quorb.app>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL app server)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quorb.app/")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

set(CPACK_DEBIAN_APP_PACKAGE_NAME quorb)
set(CPACK_DEBIAN_APP_PACKAGE_SECTION net)
# The two font paths of the assets are links to this package's files.
set(CPACK_DEBIAN_APP_PACKAGE_DEPENDS "fonts-lato")
set(CPACK_COMPONENT_APP_DESCRIPTION "short public names that carry their links
Quorb shows the links of a tag (social profiles, messaging and calling
numbers, mail addresses, web pages) as bubbles on a ring, and opens each
in the matching program. Owners create tags, edit their links, colours,
picture and description, and read their counters; everyone keeps a saved
list and a history, shares tags and discovers random ones.

This package holds the desktop program, over a local database or a
quorb-server, and quorb-db, which inspects and changes a local database.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME quorb-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
  ${QUORB_PACKAGING_DIR}/server/postinst ${QUORB_PACKAGING_DIR}/server/postrm)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_COMPONENT_SERVER_DESCRIPTION "shared backend of Quorb over PostgreSQL
quorb-server serves the Quorb app's data to many devices from one
PostgreSQL database, answers each tag's share address with its web page,
and runs under systemd as its own user (the unit is installed, not
enabled: it needs its settings in /etc/quorb/server.toml first, see
/usr/share/doc/quorb-server/DEPLOY.md).")

include(CPack)
