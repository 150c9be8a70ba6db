target_link_libraries(bench_htmlflow PRIVATE ui bindings html)
