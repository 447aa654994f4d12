# What `cmake --install` puts under the prefix, and the Debian package CPack makes of it.
set(ORBIT_APP_ID org.orbitrush.OrbitRush)

install(TARGETS orbit-rush RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/content/catalogue.json
    DESTINATION ${CMAKE_INSTALL_DATADIR}/orbit-rush)
file(GLOB ORBIT_CATALOGUES ${PROJECT_SOURCE_DIR}/content/locale/*.po)
install(FILES ${ORBIT_CATALOGUES} DESTINATION ${CMAKE_INSTALL_DATADIR}/orbit-rush/locale)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${ORBIT_APP_ID}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/${ORBIT_APP_ID}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The leaderboard server's service, a template of extra verifiers, and its user, made on install.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/orbit-rush-server.service
    ${PROJECT_SOURCE_DIR}/packaging/orbit-rush-server-verifier@.service
    DESTINATION lib/systemd/system)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/orbit-rush-server.sysusers
    DESTINATION lib/sysusers.d RENAME orbit-rush-server.conf)

# The icon is drawn by tools/icon.py at build time, as an SVG and at the usual sizes.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(ORBIT_ICON_SIZES 16 24 32 48 64 128 256 512)
set(icons ${CMAKE_BINARY_DIR}/icons)
set(icon_files ${icons}/${ORBIT_APP_ID}.svg)
foreach(size ${ORBIT_ICON_SIZES})
  list(APPEND icon_files ${icons}/${size}x${size}/${ORBIT_APP_ID}.png)
  install(FILES ${icons}/${size}x${size}/${ORBIT_APP_ID}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${icons}/${ORBIT_APP_ID}.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
add_custom_command(OUTPUT ${icon_files}
    COMMAND Python3::Interpreter ${PROJECT_SOURCE_DIR}/tools/icon.py ${icons} ${ORBIT_APP_ID}
        ${ORBIT_ICON_SIZES}
    DEPENDS ${PROJECT_SOURCE_DIR}/tools/icon.py
    COMMENT "Drawing the icon")
add_custom_target(orbit_icons ALL DEPENDS ${icon_files})

# Manual pages are installed compressed, without a time stamp, as Debian's tools expect.
set(man ${CMAKE_BINARY_DIR}/man)
file(GLOB ORBIT_MAN_PAGES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/*.[1-8])
set(man_files)
foreach(page ${ORBIT_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  string(REGEX MATCH "[1-8]$" section ${name})
  add_custom_command(OUTPUT ${man}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${man}
      COMMAND gzip -9n -c ${page} > ${man}/${name}.gz
      DEPENDS ${page})
  list(APPEND man_files ${man}/${name}.gz)
  install(FILES ${man}/${name}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
add_custom_target(orbit_man ALL DEPENDS ${man_files})

set(doc ${CMAKE_BINARY_DIR}/doc)
add_custom_command(OUTPUT ${doc}/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${doc}
    COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${doc}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(orbit_doc ALL DEPENDS ${doc}/changelog.gz)
install(FILES ${doc}/changelog.gz ${PROJECT_SOURCE_DIR}/packaging/copyright
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/orbit-rush)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orbit-rush)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Orbit Rush developers <developers@orbitrush.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "arcade game of a car circling a tiny planet")
set(CPACK_PACKAGE_DESCRIPTION
    "A vehicle that never stops circles a tiny spherical planet: the player\n\
steers, dodges meteors and scenery, fires rockets and takes power-ups and\n\
coins. Coins buy vehicles and parts in a garage; higher scores unlock new\n\
planets. orbit-rush-server, also here, is its online leaderboard: it counts\n\
a score only once it has replayed the run and reached it.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries' packages are read off the executable; the fonts are looked up at run time.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, fonts-comfortaa")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    "${PROJECT_SOURCE_DIR}/packaging/postinst;${PROJECT_SOURCE_DIR}/packaging/postrm")
set(CPACK_STRIP_FILES ON)
include(CPack)
