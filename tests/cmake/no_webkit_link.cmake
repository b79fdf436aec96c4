# SPDX-License-Identifier: GPL-3.0-or-later
# Neither the launcher nor the client library may link WebKit (only libzelvor_web.so does).
if(TARGET zelvor_runner AND TARGET zelvor_client)
  set(_zelvor_webkit_expect)
  if(TARGET zelvor_web)
    set(_zelvor_webkit_expect --expect-webkit $<TARGET_FILE:zelvor_web>)
  endif()
  add_test(NAME no_webkit_link
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_no_webkit.sh ${_zelvor_webkit_expect}
                   $<TARGET_FILE:zelvor_runner> $<TARGET_FILE:zelvor_client>)
  set_tests_properties(no_webkit_link PROPERTIES LABELS unit)
endif()
