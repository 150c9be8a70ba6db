target_link_libraries(bench_mapview PRIVATE client test_support PkgConfig::GLES)
# A short run with the tests (a couple of seconds): every benchmark still builds its scene, draws on
# llvmpipe and reports, so a broken frame shows in CI. Labelled gl: it needs the virtual X server.
if(VESKAR_TESTS)
  add_test(NAME bench_mapview_brief COMMAND bench_mapview --benchmark_min_time=0.01)
  set_tests_properties(bench_mapview_brief PROPERTIES LABELS gl TIMEOUT 120)
endif()
