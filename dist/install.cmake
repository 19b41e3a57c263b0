# Installing (cmake --install, honouring CMAKE_INSTALL_PREFIX and DESTDIR) and the Debian
# package (cpack, make package): the program, its desktop entry and AppStream metadata, the
# icon as SVG and PNGs, a man page made from the program's own tables, and the package's
# copyright and changelog.
include(GNUInstallDirs)

set(ZARN3D_APP_ID org.zarn3d.zarn3d)
set(ZARN3D_RELEASE_DATE 2026-12-21 CACHE STRING "Release date of this version (YYYY-MM-DD)")
# The package's maintainer is whoever builds it, as Debian's tools take it (DEBFULLNAME and
# DEBEMAIL); without those, the project's name at a documentation domain (Debian's format needs
# an address, and lintian refuses a local or malformed one).
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(ZARN3D_MAINTAINER_DEFAULT "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    set(ZARN3D_MAINTAINER_DEFAULT "$ENV{DEBEMAIL}")
  endif()
else()
  set(ZARN3D_MAINTAINER_DEFAULT "zarn3d developers <zarn3d@example.org>")
endif()
set(ZARN3D_MAINTAINER "${ZARN3D_MAINTAINER_DEFAULT}" CACHE STRING "Maintainer named in the Debian package")
# Debian installs games in games/ beside bin/ (both are on its users' PATH).
set(ZARN3D_INSTALL_GAMESDIR games CACHE PATH "Where the program goes, relative to the prefix")
set(ZARN3D_DIST_DIR ${CMAKE_CURRENT_BINARY_DIR}/dist)

# AppStream's screenshots: the game's own pictures (scripts/game-pictures), made by the build
# in dist/screenshots/. AppStream takes a screenshot only from a web address: with
# ZARN3D_SCREENSHOT_URL (where those files are published) the metadata lists them; without it,
# none.
set(ZARN3D_SCREENSHOT_URL "" CACHE STRING "Web address the build's dist/screenshots/ are published at")
set(ZARN3D_SCREENSHOTS view-sbs view-swap view-anaglyph view-mono play)
set(ZARN3D_SCREENSHOT_CAPTIONS "The title side by side, for a headset or a 3D screen"
    "The title for cross-eyed viewing" "The title for red/cyan glasses" "The title on a flat screen"
    "Play side by side: the triangle in the lattice, enemies closing in")
set(ZARN3D_APPSTREAM_SCREENSHOTS "")
if(ZARN3D_SCREENSHOT_URL)
  string(APPEND ZARN3D_APPSTREAM_SCREENSHOTS "  <screenshots>\n")
  foreach(name caption IN ZIP_LISTS ZARN3D_SCREENSHOTS ZARN3D_SCREENSHOT_CAPTIONS)
    set(type "")
    if(name STREQUAL "play")
      set(type " type=\"default\"")
    endif()
    string(APPEND ZARN3D_APPSTREAM_SCREENSHOTS "    <screenshot${type}>\n      <caption>${caption}</caption>\n"
           "      <image>${ZARN3D_SCREENSHOT_URL}/${name}.png</image>\n    </screenshot>\n")
  endforeach()
  string(APPEND ZARN3D_APPSTREAM_SCREENSHOTS "  </screenshots>\n")
endif()
configure_file(${PROJECT_SOURCE_DIR}/dist/${ZARN3D_APP_ID}.metainfo.xml.in
               ${ZARN3D_DIST_DIR}/${ZARN3D_APP_ID}.metainfo.xml @ONLY)
set(ZARN3D_SCREENSHOT_FILES ${ZARN3D_SCREENSHOTS})
list(TRANSFORM ZARN3D_SCREENSHOT_FILES PREPEND ${ZARN3D_DIST_DIR}/screenshots/)
list(TRANSFORM ZARN3D_SCREENSHOT_FILES APPEND .png)
add_custom_command(
  OUTPUT ${ZARN3D_SCREENSHOT_FILES}
  COMMAND ${PROJECT_SOURCE_DIR}/scripts/game-pictures $<TARGET_FILE:zarn3d> ${ZARN3D_DIST_DIR}/screenshots
  DEPENDS zarn3d ${PROJECT_SOURCE_DIR}/scripts/game-pictures
  COMMENT "Taking the game's pictures for its AppStream screenshots")

# The man page, written by tools/manpage.cpp from the program's own tables (options, settings,
# keys, exit statuses), so it never drifts from them, with the hand-written sections of
# dist/zarn3d.man.in (description, files, examples).
find_program(ZARN3D_GZIP gzip REQUIRED)
add_executable(zarn3d_manpage ${PROJECT_SOURCE_DIR}/tools/manpage.cpp)
target_compile_options(zarn3d_manpage PRIVATE ${ZARN3D_WARNINGS})
target_link_libraries(zarn3d_manpage PRIVATE zarn3d_game)
add_custom_command(
  OUTPUT ${ZARN3D_DIST_DIR}/zarn3d.6.gz
  COMMAND zarn3d_manpage ${PROJECT_SOURCE_DIR}/dist/zarn3d.man.in ${PROJECT_VERSION} ${ZARN3D_RELEASE_DATE}
          ${ZARN3D_DIST_DIR}/zarn3d.6
  COMMAND ${ZARN3D_GZIP} -9nf ${ZARN3D_DIST_DIR}/zarn3d.6
  DEPENDS zarn3d_manpage ${PROJECT_SOURCE_DIR}/dist/zarn3d.man.in
  COMMENT "Writing the man page from the program's tables")
set(ZARN3D_DIST_FILES ${ZARN3D_DIST_DIR}/zarn3d.6.gz)
install(FILES ${ZARN3D_DIST_DIR}/zarn3d.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
add_custom_command(
  OUTPUT ${ZARN3D_DIST_DIR}/changelog.gz
  COMMAND ${ZARN3D_GZIP} -9nc ${PROJECT_SOURCE_DIR}/dist/changelog > ${ZARN3D_DIST_DIR}/changelog.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/dist/changelog
  COMMENT "Compressing the changelog")
list(APPEND ZARN3D_DIST_FILES ${ZARN3D_DIST_DIR}/changelog.gz)
install(FILES ${ZARN3D_DIST_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
add_custom_target(zarn3d_dist ALL DEPENDS ${ZARN3D_DIST_FILES} ${ZARN3D_SCREENSHOT_FILES} zarn3d_icons)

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
    list(APPEND ZARN3D_DEB_DEPENDS "${CMAKE_MATCH_2}")
  else()
    message(WARNING "no Debian package found for ${ZARN3D_PNG_FILE}: the package will not depend on libpng")
  endif()
endif()
list(JOIN ZARN3D_DEB_DEPENDS ", " CPACK_DEBIAN_PACKAGE_DEPENDS)
# SDL's message box on X11 (a start-up failure told to a player who started the game from a
# menu) draws its text with the X server's core fonts: without them it shows nothing. Debian's
# policy lets a package recommend an X font package, not depend on one; apt installs what is
# recommended unless told not to.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xfonts-base)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/package)
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
