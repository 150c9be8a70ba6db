target_link_libraries(fuzz_zrv PRIVATE client)
