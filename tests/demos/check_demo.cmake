# Replays a demo headless and compares its summary line with the expected one.
# -DZARN3D=binary -DDEMO=file.demo -DEXPECTED=file.summary -DWORK=dir
#   [-DWINDOWED=1 [-DFAKETIME=libfaketimeMT.so -DCLOCK_RATE=n]]
# Every run happens in WORK (made afresh, removed when the check passes), which is also the
# run's home and holds its settings and data folders, never the user's.
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ENV{HOME} ${WORK})
set(ENV{XDG_CONFIG_HOME} ${WORK}/config)
set(ENV{XDG_DATA_HOME} ${WORK}/data)
set(ENV{XDG_STATE_HOME} ${WORK}/state)
set(ENV{TMPDIR} ${WORK})
if(WINDOWED)
  # The windowed host replays the demo at its recorded pace and records it again; the new
  # recording must replay headless to the same summary.
  set(ENV{SDL_VIDEODRIVER} dummy)
  set(ENV{SDL_AUDIODRIVER} dummy)
  if(FAKETIME)
    # On a clock CLOCK_RATE times as fast (libfaketime, preloaded): the recorded pace, its
    # waits and the sleeps under it all pass that much sooner in real time.
    set(ENV{LD_PRELOAD} ${FAKETIME})
    set(ENV{FAKETIME} "+0 x${CLOCK_RATE}")
    # The sanitizers' runtime then no longer comes first among the libraries.
    set(ENV{ASAN_OPTIONS} "$ENV{ASAN_OPTIONS}:verify_asan_link_order=0")
  endif()
  execute_process(COMMAND ${ZARN3D} --replay ${DEMO} --record ${WORK}/windowed.demo
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE windowed_out
                  ERROR_VARIABLE windowed_err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "windowed replay failed (${status}): ${windowed_err}")
  endif()
  unset(ENV{LD_PRELOAD})
  unset(ENV{FAKETIME})
  set(DEMO ${WORK}/windowed.demo)
endif()
execute_process(COMMAND ${ZARN3D} --headless --replay ${DEMO} WORKING_DIRECTORY ${WORK}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "replay of ${DEMO} failed (${status}): ${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "summary changed for ${DEMO}:\n  expected: ${expected}  got:      ${out}"
                      "A change that alters play shows up here: review it, never regenerate blindly.")
endif()
file(REMOVE_RECURSE ${WORK})
