target_link_libraries(bench_flexlayout PRIVATE ui bindings html)
