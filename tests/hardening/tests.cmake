# The hardening tests: hostile books through the whole open, faults and
# deaths during a save, odd things in the work folder. The save that is
# killed is qepub's.
quorl_test_suite(test_hardening hardening qappcore)
if(TARGET test_hardening AND TARGET qepub)
  add_dependencies(test_hardening qepub)
endif()
