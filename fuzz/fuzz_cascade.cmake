target_link_libraries(fuzz_cascade PRIVATE html ui bindings)
