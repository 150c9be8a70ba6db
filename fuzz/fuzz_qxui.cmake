target_link_libraries(fuzz_qxui PRIVATE ui bindings)
