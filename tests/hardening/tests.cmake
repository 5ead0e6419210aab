# The hardening tests: hostile books through the whole open, faults and
# deaths during a save, odd things in the work folder. The save that is
# killed is qepub's. Linux only: they drop to another user in child
# processes, kill saves with signals, mount and lease; the hostile books that
# Windows must refuse as well are the cross-system check's
# (tools/qepub-cross-check).
if(NOT WIN32)
  quorl_test_suite(test_hardening hardening qappcore)
  if(TARGET test_hardening AND TARGET qepub)
    add_dependencies(test_hardening qepub)
  endif()
endif()
