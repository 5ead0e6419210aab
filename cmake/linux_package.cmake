# What a Linux installation holds besides the programs, the help page, the
# desktop entry and the icon images: the manual pages, the AppStream metainfo,
# the scalable icon, the copyright and the changelog; the checks of these
# files (CTest); and the Debian package made of the installation by CPack
# (`make package`). The version everywhere is the project's.

# The day this version was released: the metainfo's release and the
# changelog's entry.
set(QUORL_RELEASE_DATE 2026-12-16)
set(QUORL_PACKAGE_NAME quorl-epub)
set(QUORL_MAINTAINER "Quorl EPUB developers <maintainers@quorl.example>")

execute_process(COMMAND date -u -R -d "${QUORL_RELEASE_DATE}"
  OUTPUT_VARIABLE QUORL_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
  COMMAND_ERROR_IS_FATAL ANY)

set(QUORL_PACKAGE_FILES ${PROJECT_BINARY_DIR}/package)
set(QUORL_METAINFO ${QUORL_PACKAGE_FILES}/example.quorl.quorl_epub.metainfo.xml)
configure_file(res/quorl_epub.metainfo.xml.in ${QUORL_METAINFO} @ONLY)
configure_file(res/debian/changelog.in ${QUORL_PACKAGE_FILES}/changelog @ONLY)

# Compressed as Debian wants it: the best compression, no name or time stored,
# so that the same text always gives the same bytes.
find_program(QUORL_GZIP gzip REQUIRED)
set(QUORL_GZIPPED)
function(quorl_gzip source output)
  add_custom_command(OUTPUT ${output}
    COMMAND sh -c "\"$0\" -9n -c \"$1\" > \"$2\"" ${QUORL_GZIP} ${source} ${output}
    DEPENDS ${source} VERBATIM)
  set(QUORL_GZIPPED ${QUORL_GZIPPED} ${output} PARENT_SCOPE)
endfunction()
set(QUORL_MAN_PAGES quorl_epub qepub)
foreach(page ${QUORL_MAN_PAGES})
  quorl_gzip(${PROJECT_SOURCE_DIR}/docs/man/${page}.1 ${QUORL_PACKAGE_FILES}/${page}.1.gz)
endforeach()
quorl_gzip(${QUORL_PACKAGE_FILES}/changelog ${QUORL_PACKAGE_FILES}/changelog.gz)
add_custom_target(quorl_package_files ALL DEPENDS ${QUORL_GZIPPED})

foreach(page ${QUORL_MAN_PAGES})
  install(FILES ${QUORL_PACKAGE_FILES}/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
install(FILES ${QUORL_METAINFO} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES res/quorl_epub.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES res/debian/copyright ${QUORL_PACKAGE_FILES}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${QUORL_PACKAGE_NAME})

# The desktop entry and the metainfo pass their validators without a warning;
# each manual page renders without a warning and names every option its
# program's --help prints.
add_test(NAME desktop_files_valid
  COMMAND ${PROJECT_SOURCE_DIR}/tools/check-desktop-files
          ${PROJECT_SOURCE_DIR}/res/quorl_epub.desktop ${QUORL_METAINFO})
foreach(page ${QUORL_MAN_PAGES})
  if(TARGET ${page})
    add_test(NAME man_page_${page}
      COMMAND ${PROJECT_SOURCE_DIR}/tools/check-man-page ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 $<TARGET_FILE:${page}>)
  endif()
endforeach()

# The Debian package: `make package` builds it from a Release build of its
# own, installed under /usr, with the programs stripped. Its dependencies are
# read off the programs and the module by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${QUORL_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_SOURCE_DIR}/dist)
set(CPACK_PACKAGE_CONTACT "${QUORL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "quick hand edits to the files inside an EPUB book")
set(CPACK_PACKAGE_DESCRIPTION [=[
Quorl EPUB unpacks an EPUB book into a fresh work folder, lists every file
of the book in its one window and opens the text files (style sheets,
pages, the table of contents, the package file) in the text editor of your
choice. Saving packs the folder back into the book, which is replaced only
once the new one is complete on disk; whichever way the window closes, the
work folder and the preview copies are overwritten with zero bytes before
they are deleted.

The command qepub unpacks and packs books the same way, for scripts.]=])
set(CPACK_STRIP_FILES ON)
set(CPACK_QUORL_STRIP "${CMAKE_STRIP}")
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_strip.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION editors)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
