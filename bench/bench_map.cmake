target_link_libraries(bench_map PRIVATE client PkgConfig::ZLIB)
