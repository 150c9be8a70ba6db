target_link_libraries(bench_htmllayout PRIVATE ui bindings html)
