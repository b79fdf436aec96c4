# The sandbox server spoken to with raw signed requests by an independent Python client.
if(TARGET zelvor_sandbox)
  add_test(NAME sandbox_protocol
           COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/sandbox/sandbox_protocol_test.py
                   $<TARGET_FILE:zelvor_sandbox>)
  set_tests_properties(sandbox_protocol PROPERTIES LABELS sandbox TIMEOUT 300)
  # The unit tests start the sandbox through tests/unit/sandbox_process.h.
  add_dependencies(zelvor_unit_tests zelvor_sandbox)
  target_compile_definitions(zelvor_unit_tests PRIVATE ZELVOR_SANDBOX_BIN="$<TARGET_FILE:zelvor_sandbox>")
endif()
