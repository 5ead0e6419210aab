# The normalisation's conformance data of the Unicode Character Database the
# tables come from, decompressed on the build machine for test_check.
if(TARGET test_check)
  set(QUORL_NORMALIZATION_TEST ${CMAKE_CURRENT_BINARY_DIR}/NormalizationTest.txt)
  add_custom_command(OUTPUT ${QUORL_NORMALIZATION_TEST}
    COMMAND ${QUORL_PYTHON3} ${CMAKE_CURRENT_LIST_DIR}/decompress.py
            ${QUORL_UNICODE_DATA_DIR}/NormalizationTest.txt.bz2 ${QUORL_NORMALIZATION_TEST}
    DEPENDS ${CMAKE_CURRENT_LIST_DIR}/decompress.py ${QUORL_UNICODE_DATA_DIR}/NormalizationTest.txt.bz2
    COMMENT "Decompressing the normalisation's conformance data")
  add_custom_target(normalization_test_data DEPENDS ${QUORL_NORMALIZATION_TEST})
  add_dependencies(test_check normalization_test_data)
  target_compile_definitions(test_check PRIVATE QUORL_NORMALIZATION_TEST="${QUORL_NORMALIZATION_TEST}")
endif()
