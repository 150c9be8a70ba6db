target_link_libraries(fuzz_spr PRIVATE client)
