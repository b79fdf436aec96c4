# Neither the client library nor anything loaded with it at start links WebKitGTK: only the
# dlopen'ed libzelvor_web.so does.
if(TARGET zelvor_client AND TARGET zelvor_web)
  add_test(NAME client_library_does_not_link_webkit
           COMMAND sh -c "ldd \"$1\" | grep -i webkit && exit 1; ldd \"$2\" | grep -qi webkit2gtk" sh
                   $<TARGET_FILE:zelvor_client> $<TARGET_FILE:zelvor_web>)
  set_tests_properties(client_library_does_not_link_webkit PROPERTIES LABELS unit)
endif()
