# The main window beside a bare GTK + WebKit window: start-up, memory, a large POST body, and
# Run with an accessibility client listening. Run through bench/window/run.sh.
if(TOLMIRA_GUI)
  pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET atspi-2)
  find_package(X11 REQUIRED)
  add_executable(window_bench
    ${CMAKE_CURRENT_LIST_DIR}/window/window_bench.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window/subjects.cpp
    ${CMAKE_CURRENT_LIST_DIR}/window/a11y_listener.cpp)
  target_link_libraries(window_bench PRIVATE tolmira_ui tolmira_test_support PkgConfig::ATSPI X11::X11
                        PkgConfig::GTK3 PkgConfig::WEBKIT)
endif()
