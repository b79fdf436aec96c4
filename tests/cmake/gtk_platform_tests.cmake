# The GTK platform services (window service, life-cycle observer) on real windows, under Xvfb.
# Own binary with its own main, so it does not depend on the widget tests' set-up.
if(TARGET zelvor_client)
  add_executable(zelvor_gtk_platform_tests ${CMAKE_CURRENT_SOURCE_DIR}/gtk_platform/gtk_platform_test.cpp)
  target_link_libraries(zelvor_gtk_platform_tests PRIVATE zelvor_client GTest::gtest)
  add_test(NAME gtk_platform_tests
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/run-gui.sh $<TARGET_FILE:zelvor_gtk_platform_tests>)
  set_tests_properties(gtk_platform_tests PROPERTIES LABELS gui TIMEOUT 300)
endif()
