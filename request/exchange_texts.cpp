// What the window says when an exchange fails or a response may be incomplete.
#include <cerrno>
#include <cstdio>

#include "platform/text/codepage.h"
#include "request/decompress.h"
#include "request/exchange_run.h"

namespace exchange_text {

namespace {
// Each fixed UTF-8 literal goes through LocalText, while numbers, host names, schemes and codings
// are appended to the result as they come.
std::string L(const char* utf8) { return LocalText(utf8); }

std::string Size(uint64_t count)
{
    // Only exact multiples of 1 GiB get the short form: 1 << 30 prints as "1 GiB" and 3 << 30 as
    // "3 GiB", but 1.5 GiB or 1000 bytes print as a plain byte count.
    if (count >= (uint64_t{1} << 30) && count % (uint64_t{1} << 30) == 0)
        return std::to_string(count >> 30) + " GiB";
    return std::to_string(count) + L(" 字节");
}

std::string SentOfTotal(uint64_t sent, uint64_t total)
{
    // Both counts are raw byte numbers and do not go through Size, so progress reads the same at
    // any scale.
    return L("（已发出 ") + std::to_string(sent) + " / " + std::to_string(total) + L(" 字节）");
}

// The cause of a failed socket call in words; the number for anything unusual.
std::string Cause(int error)
{
    // Only five errno values have words; any other value, 0 included, falls to the default and
    // shows its number.
    switch (error) {
    case ECONNRESET: return L("连接被对方重置");
    case EPIPE: return L("连接已被对方关闭");
    case ENETUNREACH: return L("网络不可达");
    case EHOSTUNREACH: return L("主机不可达");
    case ETIMEDOUT: return L("连接超时");
    default: return L("系统错误 ") + std::to_string(error);
    }
}
}  // namespace

std::string Seconds(std::chrono::milliseconds span)
{
    char text[32];
    // Whole seconds print without a fraction: 30000 ms gives "30" and 1500 ms gives "1.5".
    if (span.count() % 1000 == 0)
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(span.count() / 1000));
    else
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(span.count()) / 1000.0);
    return text + L(" 秒");
}

std::string Scheme(const std::string& scheme)
{
    return L("不支持的协议“") + scheme + L("”：只支持 http（不支持 https）");
}
std::string Port(int port) { return L("端口 ") + std::to_string(port) + L(" 超出 0..65535 的范围"); }
std::string NoHost() { return L("地址中没有主机名"); }
std::string Resolve(const std::string& host) { return L("无法解析主机名“") + host + L("”"); }
std::string NoSocket() { return L("无法创建网络连接"); }
std::string Refused(const std::string& hostPort) { return L("连接被拒绝：") + hostPort; }
std::string ConnectTimeout(const std::string& hostPort, std::chrono::milliseconds limit)
{
    return Seconds(limit) + L("内未能连接到 ") + hostPort;
}
std::string ConnectFailed(const std::string& hostPort, int error)
{
    return L("无法连接到 ") + hostPort + L("：") + Cause(error);
}
std::string SendStalled(std::chrono::milliseconds limit, uint64_t sent, uint64_t total)
{
    return L("发送停滞：") + Seconds(limit) + L("内没有发出任何数据") + SentOfTotal(sent, total);
}
std::string SendFailed(int error, uint64_t sent, uint64_t total)
{
    return L("发送失败：") + Cause(error) + SentOfTotal(sent, total);
}
std::string NothingReceived(std::chrono::milliseconds limit)
{
    return Seconds(limit) + L("内没有收到任何数据");
}
std::string ReceiveFailed(int error) { return L("没有收到任何数据：") + Cause(error); }
std::string Cancelled() { return L("已取消：用户取消了请求"); }
std::string OutOfMemory() { return L("内存不足"); }

std::string CutByIdleLimit(std::chrono::milliseconds limit)
{
    return L("响应可能不完整：") + Seconds(limit) + L("内没有再收到数据");
}
std::string CutByCap(size_t cap) { return L("响应可能不完整：已达到 ") + Size(cap) + L(" 的上限"); }
std::string CutByFailure(int error) { return L("响应可能不完整：") + Cause(error); }
std::string CutByMemory() { return L("响应可能不完整：内存不足"); }
std::string ClosedWithoutData() { return L("服务器没有发送任何数据就关闭了连接"); }

std::string NotDecompressed(const std::string& coding, int status, size_t cap)
{
    std::string why;
    // The status comes in as an int and is cast back; Fetch handles Ok and Stopped before it calls
    // here, so the default branch covers the remaining statuses as out of memory.
    switch (static_cast<DecompressStatus>(status)) {
    case DecompressStatus::Corrupt: why = L("数据已损坏"); break;
    case DecompressStatus::Truncated: why = L("数据不完整"); break;
    // The cap is the one passed in; Fetch passes the response limit, so decompression stops at the
    // same size that a response may take.
    case DecompressStatus::TooLarge: why = L("解压后超过 ") + Size(cap) + L(" 的上限"); break;
    default: why = L("内存不足"); break;
    }
    // The text also says that the raw data is shown, because TakeBodyAsText leaves the
    // undecompressed body as it came.
    return L("正文无法解压缩（") + coding + L("）：") + why + L("；显示的是收到的原始数据");
}

}  // namespace exchange_text
