# zarn3d-leaderboard: the board server, its library (the tests and the fuzz target link it)
# and its man page. Debian's cpp-httplib, nlohmann-json, SQLite and libpq.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ZARN3D_HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
pkg_check_modules(ZARN3D_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(ZARN3D_PQ REQUIRED IMPORTED_TARGET libpq)
find_package(nlohmann_json 3 REQUIRED)

zarn3d_layer(zarn3d_leaderboard FOLDERS leaderboard DEPS zarn3d_game EXCLUDE ".*/leaderboard/main\\.cpp$")
target_link_libraries(zarn3d_leaderboard PUBLIC PkgConfig::ZARN3D_HTTPLIB PkgConfig::ZARN3D_SQLITE PkgConfig::ZARN3D_PQ
                      nlohmann_json::nlohmann_json)
# A burst of clients waits in the kernel's queue of connections while every worker is busy,
# where the library's own queue of 5 drops their connects; every file that includes the
# library sees the same value.
target_compile_definitions(zarn3d_leaderboard PUBLIC CPPHTTPLIB_LISTEN_BACKLOG=256)

# The browser build the server serves at / unless --site names another.
set(ZARN3D_LEADERBOARD_SITE "${PROJECT_SOURCE_DIR}/build/web" CACHE PATH "The browser site zarn3d-leaderboard serves by default")
add_executable(zarn3d-leaderboard src/leaderboard/main.cpp)
target_compile_options(zarn3d-leaderboard PRIVATE ${ZARN3D_WARNINGS})
target_compile_definitions(zarn3d-leaderboard PRIVATE ZARN3D_SITE_DIR="${ZARN3D_LEADERBOARD_SITE}")
target_link_libraries(zarn3d-leaderboard PRIVATE zarn3d_leaderboard)
zarn3d_lto(zarn3d-leaderboard)

# Its man page, from its --help and --version and the sections of dist/zarn3d-leaderboard.h2m.
find_program(ZARN3D_HELP2MAN help2man)
if(ZARN3D_HELP2MAN)
  add_custom_command(
    OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/dist/zarn3d-leaderboard.1
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/dist
    COMMAND ${ZARN3D_HELP2MAN} --no-info --section=1 --source=zarn3d
            "--name=the zarn3d leaderboard: scores proven by replaying their demos"
            --include=${PROJECT_SOURCE_DIR}/dist/zarn3d-leaderboard.h2m
            --output=${CMAKE_CURRENT_BINARY_DIR}/dist/zarn3d-leaderboard.1 $<TARGET_FILE:zarn3d-leaderboard>
    DEPENDS zarn3d-leaderboard ${PROJECT_SOURCE_DIR}/dist/zarn3d-leaderboard.h2m
    COMMENT "Writing the leaderboard's man page from zarn3d-leaderboard --help")
  add_custom_target(zarn3d_leaderboard_man ALL DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/dist/zarn3d-leaderboard.1)
endif()
