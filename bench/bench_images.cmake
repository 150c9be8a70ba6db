target_link_libraries(bench_images PRIVATE graphics test_support PkgConfig::PNG)
