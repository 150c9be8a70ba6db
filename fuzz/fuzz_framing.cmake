target_link_libraries(fuzz_framing PRIVATE net)
