target_link_libraries(bench_htmltable PRIVATE ui bindings html)
