/*
 * Runs nginx as a child process on a loopback port, with everything it reads or writes under a
 * fresh temporary directory. The constructor makes the directory tree, then picks a port, then
 * writes the config. The port must come before the config because the config embeds it. Last it
 * spawns nginx and waits until the port accepts connections. The destructor stops and reaps the
 * child and removes the tree, and the accessors read its logs or add files to its document root.
 */
#include "tests/request/nginx_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/loopback_address.h"

// The process environment, handed to posix_spawn so nginx inherits it.
extern char** environ;

namespace request_testing {

namespace {

const char* const kNginx = "/usr/sbin/nginx";

// Binds port 0 and reads back the port the kernel chose. It is free only at that moment; nginx
// binds it later.
uint16_t FreePort()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = testing_support::LoopbackAddress(0);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A completed connect means nginx is listening.
bool Accepts(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = testing_support::LoopbackAddress(port);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

NginxServer::NginxServer()
{
    // mkdtemp replaces the XXXXXX in place. On failure the prefix stays empty and m_pid stays -1,
    // so running() is false and the destructor removes nothing.
    char pattern[] = "/tmp/tolmira-nginx-XXXXXX";
    if (!::mkdtemp(pattern)) return;
    m_prefix = pattern;
    // www/gz holds served files, and tmp holds nginx's temporary paths.
    std::filesystem::create_directories(m_prefix / "www" / "gz");
    std::filesystem::create_directories(m_prefix / "tmp");
    m_port = FreePort();
    writeConfig();
    m_ready = start();
}

NginxServer::~NginxServer()
{
    // m_pid is -1 when the spawn failed or the child already exited and was reaped, so only a live
    // child is signalled.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!m_prefix.empty()) std::filesystem::remove_all(m_prefix, ignored);
}

void NginxServer::writeConfig() const
{
    const std::string p = m_prefix.string();
    std::ofstream conf(m_prefix / "nginx.conf");
    // With daemon and master_process off, nginx stays one foreground process, so m_pid is the
    // server itself and SIGTERM and waitpid reach it. All log, pid and temp paths point under the
    // prefix.
    conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
         << "pid " << p << "/nginx.pid;\nerror_log " << p << "/error.log;\n"
         << "events { worker_connections 64; }\n"
         << "http {\n"
         << "  access_log " << p << "/access.log;\n"
         << "  client_body_temp_path " << p << "/tmp/body;\n"
         << "  proxy_temp_path " << p << "/tmp/proxy;\n"
         << "  fastcgi_temp_path " << p << "/tmp/fastcgi;\n"
         << "  uwsgi_temp_path " << p << "/tmp/uwsgi;\n"
         << "  scgi_temp_path " << p << "/tmp/scgi;\n"
         << "  types { text/html html; text/plain txt; application/octet-stream bin; }\n"
         << "  server {\n"
         << "    listen 127.0.0.1:" << m_port << ";\n"
         << "    root " << p << "/www;\n"
         << "    location = /form { return 200 \"form received\\n\"; }\n"
         // Compressed as a common server set-up does it, also for HTTP/1.0 clients.
         << "    location /gz/ { gzip on; gzip_http_version 1.0; gzip_min_length 1; gzip_types text/plain; }\n"
         << "  }\n"
         << "}\n";
}

bool NginxServer::start()
{
    const std::string prefix = m_prefix.string() + "/";
    const std::string conf = m_prefix.string() + "/nginx.conf";
    const std::string errorLog = m_prefix.string() + "/error.log";
    // -p sets the prefix, -c the config and -e the error log.
    const char* argv[] = {kNginx, "-p", prefix.c_str(), "-c", conf.c_str(), "-e", errorLog.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Discards the child's standard output.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    int failed = posix_spawn(&m_pid, kNginx, &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) {
        m_pid = -1;
        return false;
    }
    // Up to 250 tries 20 ms apart, about 5 s. A child that has already exited is reaped here and
    // m_pid cleared, so the destructor does not signal it.
    for (int attempt = 0; attempt < 250; ++attempt) {
        if (Accepts(m_port)) return true;
        if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // On timeout m_pid stays set, so the destructor still stops the child.
    return false;
}

std::string NginxServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void NginxServer::serve(const std::string& name, const std::string& bytes) const
{
    // Only www and www/gz exist, so `name` may hold no other directory.
    std::ofstream(m_prefix / "www" / name, std::ios::binary) << bytes;
}

std::string NginxServer::accessLog() const { return ReadFile(m_prefix / "access.log"); }
std::string NginxServer::errorLog() const { return ReadFile(m_prefix / "error.log"); }

}  // namespace request_testing
