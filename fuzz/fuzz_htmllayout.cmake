target_link_libraries(fuzz_htmllayout PRIVATE html ui bindings)
