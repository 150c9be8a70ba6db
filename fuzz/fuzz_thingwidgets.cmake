target_link_libraries(fuzz_thingwidgets PRIVATE client)
target_compile_options(fuzz_thingwidgets PRIVATE -fsanitize=float-cast-overflow,float-divide-by-zero)
target_link_options(fuzz_thingwidgets PRIVATE -fsanitize=float-cast-overflow,float-divide-by-zero)
