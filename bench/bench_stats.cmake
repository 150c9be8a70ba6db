target_link_libraries(bench_stats PRIVATE core)
