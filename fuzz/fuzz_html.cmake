target_link_libraries(fuzz_html PRIVATE html)
