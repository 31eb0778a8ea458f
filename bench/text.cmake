# Format and Decode over large bodies, against a plain copy of the same bytes.
add_executable(text_ops_bench ${CMAKE_CURRENT_LIST_DIR}/text_ops_bench.cpp)
target_link_libraries(text_ops_bench PRIVATE tolmira_tools_text benchmark::benchmark)
