# Dependencies point down only: every #include "..." under app/ is checked against the layer
# order written at the top of tests/layering/check_layering.py.
add_test(NAME layering
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_SOURCE_DIR}/layering/check_layering.py ${CMAKE_SOURCE_DIR}/app)
set_tests_properties(layering PROPERTIES LABELS unit)
