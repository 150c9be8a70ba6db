target_link_libraries(fuzz_relay PRIVATE net)
