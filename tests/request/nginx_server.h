#pragma once
// Debian's nginx on a free loopback port, from a temporary prefix that goes with it: a peer
// that we did not write. It serves files from www/ and answers POST /form with a fixed 200;
// under /gz/ it compresses text/plain (.txt) files with gzip.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace request_testing {

class NginxServer {
public:
    NginxServer();
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    // False when nginx did not come up; the reason is in error.log under the prefix.
    bool running() const { return m_pid > 0 && m_ready; }
    std::string url(const std::string& path) const;
    // Puts a file into the served tree; `name` may hold "gz/" in front.
    void serve(const std::string& name, const std::string& bytes) const;
    std::string accessLog() const;
    std::string errorLog() const;

private:
    void writeConfig() const;
    bool start();

    std::filesystem::path m_prefix;
    uint16_t m_port = 0;
    pid_t m_pid = -1;
    bool m_ready = false;
};

}  // namespace request_testing
