#pragma once
// The IPv4 loopback address with a port (0: let the system choose), as sockets take it.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>

namespace testing_support {

inline sockaddr_in LoopbackAddress(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

}  // namespace testing_support
