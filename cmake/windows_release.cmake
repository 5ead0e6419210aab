# The release a Windows user downloads: dist/quorl_epub-<version>-win64.zip
# with both programs, the help page where the window looks for it (beside
# the programs) and a short read-me. Built by `make windows`.
set(QUORL_RELEASE_NAME quorl_epub-${PROJECT_VERSION}-win64)
set(QUORL_RELEASE_STAGE ${PROJECT_BINARY_DIR}/release/${QUORL_RELEASE_NAME})
set(QUORL_RELEASE_ZIP ${PROJECT_SOURCE_DIR}/dist/${QUORL_RELEASE_NAME}.zip)
set(QUORL_RELEASE_PROGRAMS qepub)
if(TARGET quorl_epub)
  list(APPEND QUORL_RELEASE_PROGRAMS quorl_epub)
endif()
# The programs go in without their debugging information.
set(QUORL_RELEASE_COPIES)
set(QUORL_RELEASE_EXECUTABLES)
foreach(program ${QUORL_RELEASE_PROGRAMS})
  list(APPEND QUORL_RELEASE_COPIES COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${program}> ${QUORL_RELEASE_STAGE}/)
  list(APPEND QUORL_RELEASE_COPIES COMMAND ${CMAKE_STRIP} ${QUORL_RELEASE_STAGE}/$<TARGET_FILE_NAME:${program}>)
  list(APPEND QUORL_RELEASE_EXECUTABLES $<TARGET_FILE:${program}>)
endforeach()
add_custom_command(
  OUTPUT ${QUORL_RELEASE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PROJECT_BINARY_DIR}/release
  COMMAND ${CMAKE_COMMAND} -E make_directory ${QUORL_RELEASE_STAGE} ${PROJECT_SOURCE_DIR}/dist
  ${QUORL_RELEASE_COPIES}
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/docs/en ${QUORL_RELEASE_STAGE}/en
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/res/windows/README.txt ${QUORL_RELEASE_STAGE}/
  COMMAND ${CMAKE_COMMAND} -E rm -f ${QUORL_RELEASE_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${PROJECT_BINARY_DIR}/release
          ${CMAKE_COMMAND} -E tar cf ${QUORL_RELEASE_ZIP} --format=zip ${QUORL_RELEASE_NAME}
  DEPENDS ${QUORL_RELEASE_PROGRAMS} ${PROJECT_SOURCE_DIR}/res/windows/README.txt
          ${PROJECT_SOURCE_DIR}/docs/en/help/quorl_epub.htm
  COMMENT "Writing dist/${QUORL_RELEASE_NAME}.zip"
  VERBATIM)
add_custom_target(windows_release ALL DEPENDS ${QUORL_RELEASE_ZIP})

# Checked natively in the Windows tests: the programs need no DLL that a bare
# Windows lacks.
add_test(NAME release_imports_only_system_dlls
  COMMAND python3 ${PROJECT_SOURCE_DIR}/tools/check-windows-imports ${CMAKE_OBJDUMP} ${QUORL_RELEASE_EXECUTABLES})
