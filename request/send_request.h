#pragma once
// Sending the request, piece by piece, each with its own send call.
#include <string>

// Sends the request lines, extra headers and any post data; returns every piece as sent.
// A null postData means GET.
std::string SendRequest(int fd, const char* path, const char* host, const char* extraHeaders, char* postData,
                        int postLength);
