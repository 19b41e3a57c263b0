# The Windows download (make windows): zarn3d-VERSION-windows-x64.zip, one folder holding
# zarn3d.exe (every runtime linked in), the README and the licence as Windows text files, each
# entry dated the release day so that the same sources pack the same zip.
set(ZARN3D_WINDOWS_NAME zarn3d-${PROJECT_VERSION}-windows-x64)
set(ZARN3D_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/${ZARN3D_WINDOWS_NAME}.zip)
add_custom_command(
  OUTPUT ${ZARN3D_WINDOWS_ZIP}
  COMMAND ${CMAKE_COMMAND} -DEXE=$<TARGET_FILE:zarn3d> -DREADME=${PROJECT_SOURCE_DIR}/README.md
          -DLICENCE=${PROJECT_SOURCE_DIR}/dist/copyright -DSTAGE=${CMAKE_BINARY_DIR}/zip
          -DNAME=${ZARN3D_WINDOWS_NAME} -DZIP=${ZARN3D_WINDOWS_ZIP} -DDATE=${ZARN3D_RELEASE_DATE}
          -P ${PROJECT_SOURCE_DIR}/dist/windows_zip.cmake
  DEPENDS zarn3d ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/dist/copyright
          ${PROJECT_SOURCE_DIR}/dist/windows_zip.cmake
  COMMENT "Packing ${ZARN3D_WINDOWS_NAME}.zip")
add_custom_target(zarn3d_windows_zip ALL DEPENDS ${ZARN3D_WINDOWS_ZIP})
