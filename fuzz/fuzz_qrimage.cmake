target_link_libraries(fuzz_qrimage PRIVATE ui)
