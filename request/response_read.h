#pragma once
// Reading a response off the socket. `budget` is how many more bytes the response may take;
// when it runs out, reading ends as though the server had closed.
#include <cstddef>

#include "request/request.h"

// Byte by byte, so that reading stops right behind the LF of the first empty line.
void ReadHead(int fd, ByteBuffer& head, size_t& budget);

// Everything up to the end of the connection or a failed receive.
void ReadBody(int fd, ByteBuffer& body, size_t& budget);
