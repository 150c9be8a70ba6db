target_link_libraries(bench_sound PRIVATE sound resources PkgConfig::VORBISENC PkgConfig::VORBISFILE)
