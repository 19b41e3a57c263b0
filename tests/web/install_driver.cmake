# Installs the browser tests' driver and tools (puppeteer-core, Lighthouse, axe-core) and the
# headset emulator (iwer), as pinned in package-lock.json, into TARGET with `npm ci`, only when
# the lock file changed. It never downloads a browser: the tests use Debian's Chromium.
# Without npm nothing is installed and the browser test skips itself.
find_program(NPM npm)
if(NOT NPM)
  message("npm is not installed: the browser tests will be skipped")
  return()
endif()
file(MAKE_DIRECTORY ${TARGET})
file(SHA256 ${SOURCE}/package-lock.json wanted)
set(stamp ${TARGET}/installed.sha256)
if(EXISTS ${stamp} AND EXISTS ${TARGET}/node_modules/puppeteer-core AND EXISTS ${TARGET}/node_modules/iwer)
  file(READ ${stamp} have)
  if(have STREQUAL wanted)
    return()
  endif()
endif()
configure_file(${SOURCE}/package.json ${TARGET}/package.json COPYONLY)
configure_file(${SOURCE}/package-lock.json ${TARGET}/package-lock.json COPYONLY)
set(ENV{PUPPETEER_SKIP_DOWNLOAD} 1)
execute_process(COMMAND ${NPM} ci --ignore-scripts --no-audit --no-fund
                WORKING_DIRECTORY ${TARGET} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "npm ci failed (${status})")
endif()
file(WRITE ${stamp} ${wanted})
