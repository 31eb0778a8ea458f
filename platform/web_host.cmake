# The browser host: a WebKit view that reports its navigations and takes HTML into its page.
add_library(tolmira_webhost STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/web_body_writer.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/web_bounded_wait.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/web_navigation_announcements.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/web_navigation_script.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/web_page_script.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/web_script_message.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/web_view_host.cpp
)
target_link_libraries(tolmira_webhost PUBLIC tolmira_platform_core tolmira_webhost_core PkgConfig::WEBKIT PkgConfig::GTK3)
