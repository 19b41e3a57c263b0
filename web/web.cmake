# The browser program and the node program (emscripten). Included by the top level.
#
# zarn3d (web): the page's program, with the browser host, files in IndexedDB; written with
#   index.html into ZARN3D_WEB_DIR, which any static web server can serve.
# zarn3d_node: the same game with the headless host on node and the real files, so demos
#   replay there as on the desktop (run through the zarn3d-node script).
set(ZARN3D_WEB_DIR ${CMAKE_BINARY_DIR}/page CACHE PATH "Where the page, its script and its wasm go")
set(ZARN3D_NODE "node" CACHE STRING "node, to run the node program")

# The page steps the game from its animation frames: no blocking loop, no ASYNCIFY.
set(ZARN3D_WEB_LINK -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432)

# The host core's key codes for the page, generated from the C++ list.
set(ZARN3D_KEYCODES_JS ${CMAKE_BINARY_DIR}/generated/keycodes.js)
add_custom_command(OUTPUT ${ZARN3D_KEYCODES_JS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/generated
  COMMAND ${ZARN3D_KEYCODES_COMMAND} ${ZARN3D_KEYCODES_JS}
  DEPENDS ${ZARN3D_FONTGEN_TARGET} ${PROJECT_SOURCE_DIR}/src/platform/host/host_keys.hpp
          ${PROJECT_SOURCE_DIR}/src/platform/host/bindings.hpp ${PROJECT_SOURCE_DIR}/tools/keycodes.cpp
  COMMENT "Writing the page's key codes")
add_custom_target(zarn3d_keycodes_js DEPENDS ${ZARN3D_KEYCODES_JS})
# The page starts the program (and starts it again) itself, through ccall, and reads and
# edits the settings file with the program's own reader and editor.
set(ZARN3D_WEB_RUN -sEXPORTED_RUNTIME_METHODS=ccall -sEXPORTED_FUNCTIONS=_main,_malloc,_free,_zarn3d_settings_edit,_zarn3d_settings_value)

# The help's rows for the page's Help dialog (a script of the page beside index.html),
# generated from the host core's help table.
set(ZARN3D_HELPTABLE_JS ${CMAKE_BINARY_DIR}/generated/help_table.js)
add_custom_command(OUTPUT ${ZARN3D_HELPTABLE_JS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARN3D_WEB_DIR}
  COMMAND ${ZARN3D_HELPTABLE_COMMAND} ${ZARN3D_HELPTABLE_JS}
  DEPENDS ${ZARN3D_FONTGEN_TARGET} ${PROJECT_SOURCE_DIR}/src/platform/host/help_table.cpp
  COMMENT "Writing the page's help rows")
add_custom_target(zarn3d_helptable_js ALL DEPENDS ${ZARN3D_HELPTABLE_JS})

add_executable(zarn3d src/app/main.cpp src/platform/host/host_web.cpp)
target_compile_options(zarn3d PRIVATE ${ZARN3D_WARNINGS})
target_compile_definitions(zarn3d PRIVATE ZARN3D_HAVE_WEB=1)
target_link_libraries(zarn3d PRIVATE zarn3d_game)
add_dependencies(zarn3d zarn3d_keycodes_js)
target_link_options(zarn3d PRIVATE ${ZARN3D_WEB_LINK} ${ZARN3D_WEB_RUN} -sENVIRONMENT=web -lidbfs.js
                    "SHELL:--pre-js ${ZARN3D_KEYCODES_JS}"
                    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/page.js"
                    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/touch.js"
                    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/xr.js")
set(ZARN3D_PROGRAM_DIR ${CMAKE_BINARY_DIR}/program)
set_target_properties(zarn3d PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZARN3D_PROGRAM_DIR}
                      LINK_DEPENDS "${ZARN3D_KEYCODES_JS};${PROJECT_SOURCE_DIR}/web/page.js;${PROJECT_SOURCE_DIR}/web/touch.js;${PROJECT_SOURCE_DIR}/web/xr.js")

# The page's icons (favicon, the manifest's 192 and 512), drawn by the icon tool.
set(ZARN3D_PAGE_ICON_DIR ${CMAKE_BINARY_DIR}/icons)
set(ZARN3D_PAGE_ICON_SIZES 32 192 512)
set(ZARN3D_PAGE_ICONS ${ZARN3D_PAGE_ICON_DIR}/zarn3d.svg)
foreach(size ${ZARN3D_PAGE_ICON_SIZES})
  list(APPEND ZARN3D_PAGE_ICONS ${ZARN3D_PAGE_ICON_DIR}/${size}x${size}/zarn3d.png)
endforeach()
add_custom_command(OUTPUT ${ZARN3D_PAGE_ICONS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARN3D_PAGE_ICON_DIR}
  COMMAND ${ZARN3D_FONTGEN_DIR}/zarn3d_icongen ${ZARN3D_PAGE_ICON_DIR}/zarn3d.svg ${ZARN3D_PAGE_ICON_DIR}
          ${ZARN3D_PAGE_ICON_DIR}/window_icon.cpp ${ZARN3D_PAGE_ICON_SIZES}
  DEPENDS zarn3d_fontgen_native
  COMMENT "Drawing the page's icons")

# The site: the page, its shell, the program and the icons under versioned names, with
# brotli and gzip copies, the manifest and the service worker (scripts/web_site.js).
set(ZARN3D_SHELL_FILES index.html shell.js board.js shell.css settings_table.js help_table.js sw.js manifest.webmanifest)
list(TRANSFORM ZARN3D_SHELL_FILES PREPEND ${PROJECT_SOURCE_DIR}/web/)
# The game's own pictures for the cover and the manifest (scripts/game-pictures writes them).
file(GLOB ZARN3D_PAGE_PICTURES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/web/pictures/*.png)
list(APPEND ZARN3D_SHELL_FILES ${ZARN3D_PAGE_PICTURES})
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/site.stamp
  COMMAND ${ZARN3D_NODE} ${PROJECT_SOURCE_DIR}/scripts/web_site.js --shell ${PROJECT_SOURCE_DIR}/web
          --program ${ZARN3D_PROGRAM_DIR} --icons ${ZARN3D_PAGE_ICON_DIR} --out ${ZARN3D_WEB_DIR}
          --generated ${CMAKE_BINARY_DIR}/generated
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/site.stamp
  DEPENDS zarn3d ${ZARN3D_SHELL_FILES} ${ZARN3D_PAGE_ICONS} ${PROJECT_SOURCE_DIR}/scripts/web_site.js
          ${CMAKE_BINARY_DIR}/generated/settings_table.js ${ZARN3D_HELPTABLE_JS}
  COMMENT "Writing the site into ${ZARN3D_WEB_DIR}")
add_custom_target(zarn3d_page ALL DEPENDS ${CMAKE_BINARY_DIR}/site.stamp)

# settings_table.js beside the page: the settings table's entries for the page's settings
# (zarn3dSettingsTable), written by the table's own code run under node.
target_link_options(zarn3d_settings_js PRIVATE -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
set(ZARN3D_SETTINGS_TABLE_JS ${CMAKE_BINARY_DIR}/generated/settings_table.js)
add_custom_command(OUTPUT ${ZARN3D_SETTINGS_TABLE_JS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARN3D_WEB_DIR}
  COMMAND ${ZARN3D_NODE} --no-experimental-fetch $<TARGET_FILE:zarn3d_settings_js> ${ZARN3D_SETTINGS_TABLE_JS}
  DEPENDS zarn3d_settings_js
  COMMENT "Writing the settings table for the page")
add_custom_target(zarn3d_settings_table_js ALL DEPENDS ${ZARN3D_SETTINGS_TABLE_JS})

add_executable(zarn3d_node src/app/main.cpp)
target_compile_options(zarn3d_node PRIVATE ${ZARN3D_WARNINGS})
target_link_libraries(zarn3d_node PRIVATE zarn3d_game)
target_link_options(zarn3d_node PRIVATE -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
# Its module is compiled whole by V8's optimising compiler before the program starts
# (--no-liftoff --no-wasm-lazy-compilation), as the desktop program is compiled before it
# runs: tiered as a page's is, a replay of a few seconds spends its first tenth of a second in
# the baseline compiler's code and waiting for the optimised code. It costs the start about
# 0.1 s; the page keeps the browser's tiering, which suits a long session.
set(ZARN3D_NODE_FLAGS --no-experimental-fetch --no-liftoff --no-wasm-lazy-compilation)
list(JOIN ZARN3D_NODE_FLAGS " " ZARN3D_NODE_FLAGS_TEXT)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/zarn3d-node
     CONTENT "#!/bin/sh\n# The node program, run as the desktop one is.\nexec ${ZARN3D_NODE} ${ZARN3D_NODE_FLAGS_TEXT} \"$<TARGET_FILE:zarn3d_node>\" \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

enable_testing()
add_subdirectory(tests/web)
