# The Windows tests of StartDetached start this program, which records the
# arguments it got; it is built beside test_platform.
if(WIN32 AND TARGET test_platform)
  add_executable(record_arguments platform/win32/helper/record_arguments.cpp)
  target_link_options(record_arguments PRIVATE -municode)
  add_dependencies(test_platform record_arguments)
endif()
