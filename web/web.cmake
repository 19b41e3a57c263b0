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
  DEPENDS ${ZARN3D_FONTGEN_TARGET} ${PROJECT_SOURCE_DIR}/src/platform/host_keys.hpp
  COMMENT "Writing the page's key codes")
add_custom_target(zarn3d_keycodes_js DEPENDS ${ZARN3D_KEYCODES_JS})

# The help's rows for the page's Help dialog (a script of the page beside index.html),
# generated from the host core's help table.
set(ZARN3D_HELPTABLE_JS ${ZARN3D_WEB_DIR}/help_table.js)
add_custom_command(OUTPUT ${ZARN3D_HELPTABLE_JS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ZARN3D_WEB_DIR}
  COMMAND ${ZARN3D_HELPTABLE_COMMAND} ${ZARN3D_HELPTABLE_JS}
  DEPENDS ${ZARN3D_FONTGEN_TARGET} ${PROJECT_SOURCE_DIR}/src/platform/help_table.cpp
  COMMENT "Writing the page's help rows")
add_custom_target(zarn3d_helptable_js ALL DEPENDS ${ZARN3D_HELPTABLE_JS})

add_executable(zarn3d src/app/main.cpp src/platform/host_web.cpp)
target_compile_options(zarn3d PRIVATE ${ZARN3D_WARNINGS})
target_compile_definitions(zarn3d PRIVATE ZARN3D_HAVE_WEB=1)
target_link_libraries(zarn3d PRIVATE zarn3d_game)
add_dependencies(zarn3d zarn3d_keycodes_js)
target_link_options(zarn3d PRIVATE ${ZARN3D_WEB_LINK} -sENVIRONMENT=web -lidbfs.js
                    "SHELL:--pre-js ${ZARN3D_KEYCODES_JS}"
                    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/page.js"
                    "SHELL:--pre-js ${PROJECT_SOURCE_DIR}/web/touch.js")
set_target_properties(zarn3d PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${ZARN3D_WEB_DIR}
                      LINK_DEPENDS "${ZARN3D_KEYCODES_JS};${PROJECT_SOURCE_DIR}/web/page.js;${PROJECT_SOURCE_DIR}/web/touch.js")
# The page itself, copied whenever it changes.
add_custom_command(OUTPUT ${ZARN3D_WEB_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/web/index.html ${ZARN3D_WEB_DIR}/index.html
  DEPENDS ${PROJECT_SOURCE_DIR}/web/index.html)
add_custom_target(zarn3d_page ALL DEPENDS ${ZARN3D_WEB_DIR}/index.html)

add_executable(zarn3d_node src/app/main.cpp)
target_compile_options(zarn3d_node PRIVATE ${ZARN3D_WARNINGS})
target_link_libraries(zarn3d_node PRIVATE zarn3d_game)
target_link_options(zarn3d_node PRIVATE -sALLOW_MEMORY_GROWTH=1 -sENVIRONMENT=node -sNODERAWFS=1 -sEXIT_RUNTIME=1)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/zarn3d-node
     CONTENT "#!/bin/sh\n# The node program, run as the desktop one is.\nexec ${ZARN3D_NODE} --no-experimental-fetch \"$<TARGET_FILE:zarn3d_node>\" \"$@\"\n"
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

enable_testing()
add_subdirectory(tests/web)
