# Installing (cmake --install, honouring CMAKE_INSTALL_PREFIX and DESTDIR) and the Debian
# package (cpack, make package): the program, its desktop entry and AppStream metadata, the
# icon as SVG and PNGs, a man page made from the program's own --help, and the package's
# copyright and changelog.
include(GNUInstallDirs)

set(ZARN3D_APP_ID org.zarn3d.zarn3d)
set(ZARN3D_MAINTAINER "zarn3d maintainers <maintainers@zarn3d.invalid>" CACHE STRING
    "Maintainer named in the Debian package")
# Debian installs games in games/ beside bin/ (both are on its users' PATH).
set(ZARN3D_INSTALL_GAMESDIR games CACHE PATH "Where the program goes, relative to the prefix")
set(ZARN3D_DIST_DIR ${CMAKE_CURRENT_BINARY_DIR}/dist)

configure_file(${PROJECT_SOURCE_DIR}/dist/${ZARN3D_APP_ID}.metainfo.xml.in
               ${ZARN3D_DIST_DIR}/${ZARN3D_APP_ID}.metainfo.xml @ONLY)

# The man page, from --help and --version of the program just built, so it never drifts from
# the options, and the sections of dist/zarn3d.h2m (description, keys, files, examples).
# Without help2man there is no man page, and a warning says so.
find_program(ZARN3D_HELP2MAN help2man)
find_program(ZARN3D_GZIP gzip)
set(ZARN3D_DIST_FILES "")
if(ZARN3D_HELP2MAN AND ZARN3D_GZIP)
  add_custom_command(
    OUTPUT ${ZARN3D_DIST_DIR}/zarn3d.6.gz
    COMMAND ${ZARN3D_HELP2MAN} --no-info --section=6 --source=zarn3d
            "--name=stereoscopic 3D arcade shooter in a lattice of points"
            --include=${PROJECT_SOURCE_DIR}/dist/zarn3d.h2m
            --output=${ZARN3D_DIST_DIR}/zarn3d.6 $<TARGET_FILE:zarn3d>
    COMMAND ${ZARN3D_GZIP} -9nf ${ZARN3D_DIST_DIR}/zarn3d.6
    DEPENDS zarn3d ${PROJECT_SOURCE_DIR}/dist/zarn3d.h2m
    COMMENT "Writing the man page from zarn3d --help")
  list(APPEND ZARN3D_DIST_FILES ${ZARN3D_DIST_DIR}/zarn3d.6.gz)
  install(FILES ${ZARN3D_DIST_DIR}/zarn3d.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
else()
  message(WARNING "help2man or gzip not found: no man page (scripts/install-deps package installs them)")
endif()
if(ZARN3D_GZIP)
  add_custom_command(
    OUTPUT ${ZARN3D_DIST_DIR}/changelog.gz
    COMMAND ${ZARN3D_GZIP} -9nc ${PROJECT_SOURCE_DIR}/dist/changelog > ${ZARN3D_DIST_DIR}/changelog.gz
    DEPENDS ${PROJECT_SOURCE_DIR}/dist/changelog
    COMMENT "Compressing the changelog")
  list(APPEND ZARN3D_DIST_FILES ${ZARN3D_DIST_DIR}/changelog.gz)
  install(FILES ${ZARN3D_DIST_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
add_custom_target(zarn3d_dist ALL DEPENDS ${ZARN3D_DIST_FILES} zarn3d_icons)

install(TARGETS zarn3d RUNTIME DESTINATION ${ZARN3D_INSTALL_GAMESDIR})
install(FILES ${PROJECT_SOURCE_DIR}/dist/${ZARN3D_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZARN3D_DIST_DIR}/${ZARN3D_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${ZARN3D_ICON_DIR}/zarn3d.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size ${ZARN3D_ICON_SIZES})
  install(FILES ${ZARN3D_ICON_DIR}/${size}x${size}/zarn3d.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/dist/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package: dependencies computed from the binary by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zarn3d)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${ZARN3D_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "stereoscopic 3D arcade shooter in a lattice of points")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "You are a yellow triangle inside a small lattice of points, six columns by six
rows by eight depth planes. Square enemies close in along the depth axis and
slide across your plane towards you; you fire along your column in depth.
Every picture is drawn twice, side by side, for a head-mounted display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libpng is loaded when the first picture is saved, so dpkg-shlibdeps does not see it in the
# program: the dependency its package declares for the library built against is named here.
if(ZARN3D_PNG)
  get_filename_component(ZARN3D_PNG_FILE "${PNG_LIBRARY_RELEASE}" REALPATH)
  execute_process(COMMAND dpkg-query -S "${ZARN3D_PNG_FILE}" OUTPUT_VARIABLE owner
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  string(REGEX MATCH "^[^: ]+(:[^: ]+)?" owner "${owner}")
  set(shlibs "")
  if(owner)
    execute_process(COMMAND dpkg-query --control-show "${owner}" shlibs OUTPUT_VARIABLE shlibs ERROR_QUIET)
  endif()
  if(shlibs MATCHES "(^|\n)libpng[0-9]* [0-9]+ ([^\n]+)")
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_2}")
  else()
    message(WARNING "no Debian package found for ${ZARN3D_PNG_FILE}: the package will not depend on libpng")
  endif()
endif()
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/package)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
