# The form's long works in a process held to one processor: nothing starts a
# thread then, and the save behaves as it does on more (Linux: taskset
# narrows the affinity that ProcessorCount reads).
if(TARGET test_form AND NOT WIN32)
  find_program(QUORL_TASKSET taskset)
  if(QUORL_TASKSET)
    add_test(NAME form_long_work_on_one_processor
      COMMAND ${QUORL_TASKSET} -c 0 $<TARGET_FILE:test_form> "--gtest_filter=*OneProcessor*:TSaveCloseTest.SaveWrites*:Ways/TFailedSaveTest.*:Changes/TChangedBookTest.*")
    set_tests_properties(form_long_work_on_one_processor PROPERTIES
      ENVIRONMENT "LC_ALL=C.UTF-8" TIMEOUT 300)
  endif()
endif()
