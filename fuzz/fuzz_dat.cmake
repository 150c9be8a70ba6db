target_link_libraries(fuzz_dat PRIVATE client)
