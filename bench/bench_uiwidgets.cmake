target_link_libraries(bench_uiwidgets PRIVATE ui PkgConfig::QRCODEGEN)
