# Packs the Windows zip: -DEXE -DREADME -DLICENCE -DSTAGE (a scratch folder) -DNAME (the zip's
# folder) -DZIP (the file made) -DDATE (YYYY-MM-DD, every entry's time).
set(folder ${STAGE}/${NAME})
file(REMOVE_RECURSE ${STAGE})
file(MAKE_DIRECTORY ${folder})
file(COPY_FILE ${EXE} ${folder}/zarn3d.exe)
# Notepad and every Windows editor read CR LF text.
foreach(pair "${README}|README.txt" "${LICENCE}|LICENCE.txt")
  string(REPLACE "|" ";" parts "${pair}")
  list(GET parts 0 from)
  list(GET parts 1 to)
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${folder}/${to} "${text}")
endforeach()
file(REMOVE ${ZIP}.part)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${ZIP}.part --format=zip --mtime=${DATE}
                        ${NAME}/zarn3d.exe ${NAME}/README.txt ${NAME}/LICENCE.txt
                WORKING_DIRECTORY ${STAGE} COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${ZIP}.part ${ZIP})
file(REMOVE_RECURSE ${STAGE})
