target_link_libraries(bench_script PRIVATE script client)
