# Windows, dialogs and controls on GTK 3; the browser control on the WebKit host.
add_library(tolmira_platform STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/gtk_app.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gtk_browser_control.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gtk_busy_wait.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gtk_controls.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gtk_dialog.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gtk_multiline_text.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gtk_resources.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gtk_ui_testing.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/gtk_wnd.cpp
)
target_link_libraries(tolmira_platform PUBLIC tolmira_platform_core PRIVATE tolmira_webhost PkgConfig::GTK3 PkgConfig::WEBKIT PkgConfig::X11)

# Only the program links this: tests bring their own main.
add_library(tolmira_platform_main OBJECT ${CMAKE_CURRENT_SOURCE_DIR}/main.cpp)
target_link_libraries(tolmira_platform_main PRIVATE PkgConfig::GTK3 tolmira_platform_core)
