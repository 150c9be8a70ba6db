target_link_libraries(bench_relay PRIVATE net)
