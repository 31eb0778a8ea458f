tolmira_test(web_view_host_test SOURCES web_view_host_test.cpp LIBS tolmira_webhost LABEL gui)
