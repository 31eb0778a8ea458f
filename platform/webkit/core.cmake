# The browser host's window-free core: the loopback proxy the web view's traffic goes through,
# the form bodies it reports, and the bound on self-navigating pages.
add_library(tolmira_platform_webkit_core STATIC
  ${CMAKE_CURRENT_LIST_DIR}/web_form_body.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_loopback_proxy.cpp
  ${CMAKE_CURRENT_LIST_DIR}/web_navigation_loop_guard.cpp
)
target_include_directories(tolmira_platform_webkit_core PUBLIC ${CMAKE_SOURCE_DIR})
find_package(Threads REQUIRED)
target_link_libraries(tolmira_platform_webkit_core PUBLIC Threads::Threads)
