target_link_libraries(fuzz_css PRIVATE html)
