# The window tests also run the window program itself (its options and its
# exit status).
if(TARGET test_window AND TARGET quorl_epub)
  add_dependencies(test_window quorl_epub)
endif()
