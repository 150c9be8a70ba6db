target_link_libraries(fuzz_qxmm PRIVATE client)
