target_link_libraries(bench_html PRIVATE html bindings)
