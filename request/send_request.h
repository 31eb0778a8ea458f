#pragma once
// Composing the request and putting it on the wire.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

struct ExchangeWatch;

// The request head, from the request line to the empty line that ends it, byte for byte as it
// goes out. isPost makes it a POST; a length line comes only when postLength is not 0.
std::string ComposeRequestHead(const char* path, const char* host, const char* extraHeaders, bool isPost,
                               size_t postLength);

enum class SendEnd { Done, Stalled, Failed, Cancelled };

struct SendOutcome {
    SendEnd end = SendEnd::Done;
    int error = 0;      // errno of a failed send
    uint64_t sent = 0;  // bytes that went out, head and post data together
};

// Sends the head and the post data, gathered into as few calls as the socket takes, continuing
// short sends until every byte went out. Fails when no byte goes out for `stallLimit`, when a
// send fails, or when the watch (may be null) is cancelled. Never raises SIGPIPE.
SendOutcome SendAll(int fd, const std::string& head, const char* postData, size_t postLength,
                    std::chrono::milliseconds stallLimit, ExchangeWatch* watch);
