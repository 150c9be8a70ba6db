target_link_libraries(fuzz_world_things PRIVATE client)
target_compile_options(fuzz_world_things PRIVATE -fsanitize=float-cast-overflow,float-divide-by-zero)
target_link_options(fuzz_world_things PRIVATE -fsanitize=float-cast-overflow,float-divide-by-zero)
