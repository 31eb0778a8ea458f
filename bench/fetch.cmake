# The request engine where users wait: a 100 MB body and 1000 small GETs, beside their references.
add_executable(fetch_bench ${CMAKE_CURRENT_LIST_DIR}/fetch_bench.cpp ${CMAKE_SOURCE_DIR}/tests/request/nginx_server.cpp)
target_link_libraries(fetch_bench PRIVATE tolmira_request Threads::Threads)
