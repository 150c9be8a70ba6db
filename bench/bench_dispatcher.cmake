target_link_libraries(bench_dispatcher PRIVATE core Boost::headers)
