#pragma once
// Code pages as the rest of the program sees them. The system's ANSI code page is the
// character set of the process locale, the thread's that of the calling thread's locale.
// Conversions are lenient: an invalid input sequence becomes U+FFFD, a character the
// target lacks becomes "?", and a conversion that cannot be set up yields empty text.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

enum CodePage : unsigned { CP_ACP = 0, CP_THREAD_ACP = 3, CP_UTF8 = 65001 };

std::u16string MultiByteToWide(CodePage codePage, std::string_view bytes);
std::string WideToMultiByte(CodePage codePage, std::u16string_view text);

// Bytes of one code page to another, exactly as converting them through UTF-16 would give.
std::string ConvertCodePage(CodePage from, CodePage to, std::string_view bytes);

// The iconv name of a code page's character set at this moment ("UTF-8", "GBK", ...).
std::string CodePageCharset(CodePage codePage);

// The program's own texts are written in UTF-8 in its sources; this gives one in the system's
// ANSI code page, where all the text of the program lives.
inline std::string LocalText(std::string_view utf8) { return ConvertCodePage(CP_UTF8, CP_ACP, utf8); }

// Text of a code page read out as UTF-8 a piece at a time: all the pieces together are the
// bytes ConvertCodePage(from, CP_UTF8, source) gives, without a converted copy of the whole
// text. The code page is taken when the reader is made; reads may then come from any one
// thread at a time. The source must outlive the reader.
class Utf8Reader {
public:
    Utf8Reader(CodePage from, std::string_view source, size_t pieceSize = 65536);
    ~Utf8Reader();
    Utf8Reader(const Utf8Reader&) = delete;
    Utf8Reader& operator=(const Utf8Reader&) = delete;

    // Up to `capacity` bytes into `out`; 0 at the end of the text.
    size_t read(char* out, size_t capacity);

private:
    struct Converter;
    std::unique_ptr<Converter> m_converter;
    std::string m_pending;
    size_t m_pendingAt = 0;
};
