/*
 * Converts text between locale character sets, UTF-8 and UTF-16 through iconv, naming each code
 * page by the codeset its locale reports. CodePageCharset picks the codeset. MultiByteToWide and
 * WideToMultiByte open a descriptor from or to native-endian UTF-16 and hand it to Convert.
 * Convert fills a scratch buffer in rounds and lets each caller choose what stands in for input it
 * cannot convert. ConvertCodePage chains the two through UTF-16, and AnsiCharLength measures one
 * character of the current multibyte encoding.
 */
#include "platform/codepage.h"

#include <bit>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwchar>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

namespace {

constexpr char16_t kReplacement = u'\uFFFD';
// No byte order mark and the machine's own byte order, so char16_t units can be handed to iconv as
// raw bytes and read back the same way.
const char* const kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

class IconvHandle {
public:
    IconvHandle(const std::string& to, const std::string& from) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    // iconv_open reports failure as (iconv_t)-1, so only a descriptor that actually opened is
    // closed.
    ~IconvHandle() { if (ok()) iconv_close(m_cd); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

std::string CodesetOf(const char* localeName)
{
    locale_t loc = newlocale(LC_CTYPE_MASK, localeName ? localeName : "C", static_cast<locale_t>(nullptr));
    // When the locale cannot be made, the well-known ASCII codeset name is reported.
    if (!loc) return "ANSI_X3.4-1968";
    std::string codeset = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    return codeset;
}

// setlocale(…, nullptr) names the process locale whatever the thread has chosen.
std::string ProcessCodeset()
{
    // Each thread keeps its own cache. It looks the codeset up again only when the locale name
    // differs from the one it last saw, or when the last lookup gave nothing.
    thread_local std::string cachedName, cachedCodeset;
    const char* name = setlocale(LC_CTYPE, nullptr);
    std::string current = name ? name : "C";
    if (current != cachedName || cachedCodeset.empty()) {
        cachedCodeset = CodesetOf(current.c_str());
        cachedName = current;
    }
    return cachedCodeset;
}

std::string ThreadCodeset()
{
    locale_t threadLocale = uselocale(static_cast<locale_t>(nullptr));
    // A thread that has not called uselocale follows the process locale.
    if (threadLocale == LC_GLOBAL_LOCALE) return ProcessCodeset();
    return nl_langinfo_l(CODESET, threadLocale);
}

// Runs iconv over the whole input; `onInvalid` decides what an unconvertible input unit
// turns into and how many input bytes it covers.
template <typename Out, typename OnInvalid>
Out Convert(const IconvHandle& cd, std::string_view in, size_t outBytesGuess, OnInvalid onInvalid)
{
    Out out;
    // The buffer is reused every round. When it fills, iconv stops with E2BIG, what was written is
    // kept, and the loop calls iconv again on the remaining input.
    std::string buffer(outBytesGuess + 16, '\0');
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    auto flush = [&](char* end) {
        size_t bytes = static_cast<size_t>(end - buffer.data());
        // Only whole code units are appended: the byte count is divided by the unit size.
        out.append(reinterpret_cast<const typename Out::value_type*>(buffer.data()), bytes / sizeof(typename Out::value_type));
    };
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        size_t outLeft = buffer.size();
        size_t rc = iconv(cd.get(), &inPtr, &inLeft, &outPtr, &outLeft);
        flush(outPtr);
        // Success means iconv took all the remaining input.
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        // On any other error, inPtr points at the unit iconv stopped on. The callback appends its
        // substitute and returns how many bytes to step over.
        size_t skip = onInvalid(out, inPtr, inLeft);
        inPtr += skip;
        inLeft -= skip;
        // Resets the descriptor's shift state before converting the rest.
        iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

}  // namespace

std::string CodePageCharset(CodePage codePage)
{
    // CP_ACP, and any value not listed, falls through to the process codeset.
    switch (codePage) {
    case CP_UTF8: return "UTF-8";
    case CP_THREAD_ACP: return ThreadCodeset();
    case CP_ACP: break;
    }
    return ProcessCodeset();
}

std::u16string MultiByteToWide(CodePage codePage, std::string_view bytes)
{
    if (bytes.empty()) return {};
    IconvHandle cd(kUtf16, CodePageCharset(codePage));
    // A charset iconv cannot open yields an empty result, the same as empty input.
    if (!cd.ok()) return {};
    // No character set here yields more UTF-16 units than it has bytes.
    return Convert<std::u16string>(cd, bytes, bytes.size() * 2, [](std::u16string& out, const char*, size_t) {
        // One U+FFFD per skipped byte, so a bad three-byte sequence can give up to three
        // replacements.
        out.push_back(kReplacement);
        return size_t{1};
    });
}

std::string WideToMultiByte(CodePage codePage, std::u16string_view text)
{
    if (text.empty()) return {};
    IconvHandle cd(CodePageCharset(codePage), kUtf16);
    if (!cd.ok()) return {};
    std::string_view raw(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    return Convert<std::string>(cd, raw, text.size() * 4, [](std::string& out, const char* at, size_t left) {
        out.push_back('?');
        // A trailing odd byte is consumed whole.
        if (left < 2) return left;
        char16_t unit;
        std::memcpy(&unit, at, sizeof unit);
        // A high surrogate followed by a low one is one character and gets a single '?'. For
        // example, 0xD800 then 0xDC00 skips 4 bytes, while a lone surrogate skips 2.
        bool pair = unit >= 0xD800 && unit < 0xDC00 && left >= 4;
        if (pair) {
            char16_t next;
            std::memcpy(&next, at + 2, sizeof next);
            pair = next >= 0xDC00 && next < 0xE000;
        }
        return size_t{pair ? 4u : 2u};
    });
}

std::string ConvertCodePage(CodePage from, CodePage to, std::string_view bytes)
{
    // Bytes invalid in `from` become U+FFFD, which turns into '?' when `to` cannot hold it.
    return WideToMultiByte(to, MultiByteToWide(from, bytes));
}

size_t AnsiCharLength(const char* text, size_t remaining)
{
    if (remaining == 0) return 0;
    std::mbstate_t state{};
    size_t length = std::mbrlen(text, remaining, &state);
    // Invalid or incomplete sequences and a null byte count as one byte, so a caller stepping
    // through text always advances.
    if (length == static_cast<size_t>(-1) || length == static_cast<size_t>(-2) || length == 0) return 1;
    return length;
}
