#include "request/send_request.h"

#include <sys/socket.h>

#include <cstdio>

#include "request/request.h"

namespace {

const char* const kAcceptLine =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/vnd.ms-excel, "
    "application/msword, application/vnd.ms-powerpoint, */*\r\n";

class RequestWriter {
public:
    explicit RequestWriter(int fd) : m_fd(fd) {}

    void Text(const char* text)
    {
        Request::SendText(m_fd, text);
        m_transcript += text;
    }

    void Bytes(char* bytes, int length)
    {
        ::send(m_fd, bytes, static_cast<size_t>(length), MSG_NOSIGNAL);
        bytes[length] = '\0';
        m_transcript.append(bytes, static_cast<size_t>(length));
    }

    std::string& transcript() { return m_transcript; }

private:
    int m_fd;
    std::string m_transcript;
};

}  // namespace

long Request::SendText(int socket, const char* text)
{
    // A peer that has gone must not take the program down with SIGPIPE.
    return static_cast<long>(::send(socket, text, std::char_traits<char>::length(text), MSG_NOSIGNAL));
}

std::string SendRequest(int fd, const char* path, const char* host, const char* extraHeaders, char* postData,
                        int postLength)
{
    if (postLength < 0) postLength = 0;
    RequestWriter out(fd);
    out.Text(postData ? "POST " : "GET ");
    out.Text(path);
    out.Text(" HTTP/1.0\r\n");
    out.Text(kAcceptLine);
    out.Text("Accept-Language: en-us\r\n");
    out.Text("Accept-Encoding: gzip, deflate\r\n");
    out.Text("User-Agent: Mozilla/4.0\r\n");
    if (postData && postLength != 0) {
        char lengthLine[512];
        std::snprintf(lengthLine, sizeof lengthLine, "Content-Length: %ld\r\n", static_cast<long>(postLength));
        out.Text(lengthLine);
    }
    out.Text("Host: ");
    out.Text(host);
    out.Text("\r\n");
    if (extraHeaders && *extraHeaders) out.Text(extraHeaders);
    out.Text("\r\n");
    if (postData && postLength != 0) out.Bytes(postData, postLength);
    return std::move(out.transcript());
}
