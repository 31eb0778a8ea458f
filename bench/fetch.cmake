# Fetch of a large body from a loopback server, beside a bare receive loop and curl.
add_executable(fetch_bench ${CMAKE_CURRENT_LIST_DIR}/fetch_bench.cpp)
target_link_libraries(fetch_bench PRIVATE tolmira_request benchmark::benchmark Threads::Threads)
