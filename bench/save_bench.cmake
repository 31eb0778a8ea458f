# Save and Delete in the real window with 10,000 commands listed, beside an empty list.
# Run: xvfb-run -a build/bench/save_bench [rounds [directory]]
if(TARGET tolmira_ui)
  add_executable(save_bench ${CMAKE_CURRENT_LIST_DIR}/save_bench.cpp)
  target_link_libraries(save_bench PRIVATE tolmira_ui PkgConfig::GTK3 PkgConfig::SQLITE3)
  target_compile_definitions(save_bench PRIVATE TOLMIRA_SCHEMA_FILE="${CMAKE_SOURCE_DIR}/res/httpcmd.sql")
  set_target_properties(save_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endif()
