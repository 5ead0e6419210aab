# The window tests read the version resources of both programs (through the
# version API) against the project's version, so qepub.exe is built with
# them.
if(TARGET test_win32_window)
  target_link_libraries(test_win32_window PRIVATE version)
  target_compile_definitions(test_win32_window PRIVATE QUORL_VERSION="${PROJECT_VERSION}")
  add_dependencies(test_win32_window qepub)
endif()
