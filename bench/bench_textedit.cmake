target_link_libraries(bench_textedit PRIVATE ui bindings)
