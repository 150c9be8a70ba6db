target_link_libraries(bench_uicreate PRIVATE ui bindings)
