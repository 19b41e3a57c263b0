# Replays a demo headless and compares its summary line with the expected one.
# -DZARN3D=binary -DDEMO=file.demo -DEXPECTED=file.summary -DWORK=dir [-DWINDOWED=1]
# The run's home and settings and data folders are inside WORK, never the user's.
file(MAKE_DIRECTORY ${WORK})
set(ENV{HOME} ${WORK})
set(ENV{XDG_CONFIG_HOME} ${WORK}/config)
set(ENV{XDG_DATA_HOME} ${WORK}/data)
set(ENV{XDG_STATE_HOME} ${WORK}/state)
if(WINDOWED)
  # The windowed host replays the demo at its recorded pace and records it again; the new
  # recording must replay headless to the same summary.
  set(ENV{SDL_VIDEODRIVER} dummy)
  set(ENV{SDL_AUDIODRIVER} dummy)
  execute_process(COMMAND ${ZARN3D} --replay ${DEMO} --record ${WORK}/windowed.demo
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE windowed_out
                  ERROR_VARIABLE windowed_err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "windowed replay failed (${status}): ${windowed_err}")
  endif()
  set(DEMO ${WORK}/windowed.demo)
endif()
execute_process(COMMAND ${ZARN3D} --headless --replay ${DEMO}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "replay of ${DEMO} failed (${status}): ${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "summary changed for ${DEMO}:\n  expected: ${expected}  got:      ${out}"
                      "A change that alters play shows up here: review it, never regenerate blindly.")
endif()
