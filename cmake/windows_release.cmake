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

# The installer beside the zip: dist/quorl_epub-<version>-win64.msi, made by
# wixl from res/windows/quorl_epub.wxs and the programs and help page staged
# for the zip. One product code per version, derived from the upgrade code:
# an MSI of a newer version replaces the installed one, the same version
# installed again stays one installation.
find_program(QUORL_WIXL wixl)
if(NOT QUORL_WIXL)
  message(FATAL_ERROR "wixl is missing: install the wixl package (tools/install-deps)")
endif()
set(QUORL_UPGRADE_CODE 6C3A1F2E-8B4D-4E57-9A0C-2F1D7B5E9A41)
string(UUID QUORL_PRODUCT_CODE NAMESPACE ${QUORL_UPGRADE_CODE} NAME ${PROJECT_VERSION} TYPE SHA1 UPPER)
set(QUORL_INSTALLER_SOURCE ${PROJECT_SOURCE_DIR}/res/windows/quorl_epub.wxs)
set(QUORL_INSTALLER ${PROJECT_SOURCE_DIR}/dist/${QUORL_RELEASE_NAME}.msi)
set(QUORL_INSTALLER_ICON ${QUORL_RES_OUT}/quorl_epub.ico)
# wixl takes the icon's path only relative to where it runs.
file(RELATIVE_PATH QUORL_INSTALLER_STAGE_FROM_BIN ${PROJECT_BINARY_DIR} ${QUORL_RELEASE_STAGE})
file(RELATIVE_PATH QUORL_INSTALLER_ICON_FROM_BIN ${PROJECT_BINARY_DIR} ${QUORL_INSTALLER_ICON})
add_custom_command(
  OUTPUT ${QUORL_INSTALLER}
  COMMAND ${QUORL_WIXL} --arch x64 -D Version=${PROJECT_VERSION} -D ProductCode=${QUORL_PRODUCT_CODE}
          -D UpgradeCode=${QUORL_UPGRADE_CODE} -D Stage=${QUORL_INSTALLER_STAGE_FROM_BIN}
          -D Icon=${QUORL_INSTALLER_ICON_FROM_BIN} -o ${QUORL_INSTALLER} ${QUORL_INSTALLER_SOURCE}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
  DEPENDS ${QUORL_RELEASE_ZIP} ${QUORL_INSTALLER_SOURCE} ${QUORL_INSTALLER_ICON}
  COMMENT "Writing dist/${QUORL_RELEASE_NAME}.msi"
  VERBATIM)
add_custom_target(windows_installer ALL DEPENDS ${QUORL_INSTALLER})

# Checked natively in the Windows tests: the installer's tables.
add_test(NAME installer_tables
  COMMAND ${QUORL_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/check-windows-installer
          ${QUORL_INSTALLER} ${PROJECT_VERSION} ${QUORL_UPGRADE_CODE})
# Under Wine: installed, installed again, upgraded and uninstalled in the
# prefix's own user, so alone (the window tests read that user's keys).
add_test(NAME installer_under_wine
  COMMAND ${QUORL_PYTHON3} ${PROJECT_SOURCE_DIR}/tools/windows-installer-test
          ${QUORL_INSTALLER} ${PROJECT_VERSION} ${QUORL_UPGRADE_CODE} ${PROJECT_SOURCE_DIR}/examples/sample.epub
          ${QUORL_WIXL} ${QUORL_INSTALLER_SOURCE} ${QUORL_INSTALLER_STAGE_FROM_BIN} ${QUORL_INSTALLER_ICON_FROM_BIN}
  WORKING_DIRECTORY ${PROJECT_BINARY_DIR})
set_tests_properties(installer_under_wine PROPERTIES RUN_SERIAL ON TIMEOUT 300)
