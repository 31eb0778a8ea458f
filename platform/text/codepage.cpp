#include "platform/text/codepage.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <clocale>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <memory>
#include <vector>

namespace {

constexpr char16_t kReplacement = u'\uFFFD';
const char* const kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";
const iconv_t kNoIconv = reinterpret_cast<iconv_t>(-1);

class IconvHandle {
public:
    IconvHandle(const std::string& to, const std::string& from) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
    ~IconvHandle() { if (ok()) iconv_close(m_cd); }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    bool ok() const { return m_cd != kNoIconv; }
    iconv_t get() const { return m_cd; }

private:
    iconv_t m_cd;
};

// Opening a descriptor costs more than converting a short text, so each thread keeps the few
// it has used; a descriptor is never shared between threads.
iconv_t CachedIconv(const std::string& to, const std::string& from)
{
    struct Entry {
        std::string to, from;
        std::unique_ptr<IconvHandle> handle;
    };
    thread_local std::vector<Entry> cache;
    for (const Entry& entry : cache) {
        if (entry.to == to && entry.from == from) {
            iconv(entry.handle->get(), nullptr, nullptr, nullptr, nullptr);
            return entry.handle->get();
        }
    }
    auto handle = std::make_unique<IconvHandle>(to, from);
    if (!handle->ok()) return kNoIconv;
    cache.push_back({to, from, std::move(handle)});
    return cache.back().handle->get();
}

std::string CodesetOf(const char* localeName)
{
    locale_t loc = newlocale(LC_CTYPE_MASK, localeName ? localeName : "C", static_cast<locale_t>(nullptr));
    if (!loc) return "ANSI_X3.4-1968";
    std::string codeset = nl_langinfo_l(CODESET, loc);
    freelocale(loc);
    return codeset;
}

// setlocale(…, nullptr) names the process locale whatever the thread has chosen.
std::string ProcessCodeset()
{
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
    if (threadLocale == LC_GLOBAL_LOCALE) return ProcessCodeset();
    return nl_langinfo_l(CODESET, threadLocale);
}

template <typename Out>
void AppendBytes(Out& out, const char* bytes, size_t count)
{
    using Unit = typename Out::value_type;
    size_t oldSize = out.size();
    out.resize(oldSize + count / sizeof(Unit));
    std::memcpy(out.data() + oldSize, bytes, count - count % sizeof(Unit));
}

// Runs iconv over the whole input, appending to `out`; `onInvalid` decides what an
// unconvertible input unit turns into and how many input bytes it covers.
// With `more`, the input goes on past `in`: a sequence cut off at its end is left for the
// next call instead of counting as invalid. Returns how many input bytes were used.
template <typename Out, typename OnInvalid>
size_t AppendConverted(Out& out, iconv_t cd, std::string_view in, OnInvalid onInvalid, bool more = false)
{
    char buffer[16384];
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    while (inLeft > 0) {
        char* outPtr = buffer;
        size_t outLeft = sizeof buffer;
        size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        AppendBytes(out, buffer, static_cast<size_t>(outPtr - buffer));
        if (rc != static_cast<size_t>(-1)) break;
        if (errno == E2BIG) continue;
        if (errno == EINVAL && more) break;
        size_t skip = onInvalid(out, inPtr, inLeft);
        inPtr += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return in.size() - inLeft;
}

bool AppendWide(std::u16string& out, const std::string& charset, std::string_view bytes)
{
    iconv_t cd = CachedIconv(kUtf16, charset);
    if (cd == kNoIconv) return false;
    AppendConverted(out, cd, bytes, [](std::u16string& text, const char*, size_t) {
        text.push_back(kReplacement);
        return size_t{1};
    });
    return true;
}

// How many input bytes the UTF-16 unit(s) at `at` cover that the target cannot take.
size_t UnrepresentableWidth(const char* at, size_t left)
{
    if (left < 2) return left;
    char16_t unit;
    std::memcpy(&unit, at, sizeof unit);
    bool pair = unit >= 0xD800 && unit < 0xDC00 && left >= 4;
    if (pair) {
        char16_t next;
        std::memcpy(&next, at + 2, sizeof next);
        pair = next >= 0xDC00 && next < 0xE000;
    }
    return pair ? 4 : 2;
}

void AppendMultiByte(std::string& out, iconv_t cd, std::u16string_view text)
{
    std::string_view raw(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    AppendConverted(out, cd, raw, [](std::string& bytes, const char* at, size_t left) {
        bytes.push_back('?');
        return UnrepresentableWidth(at, left);
    });
}

bool AppendMultiByte(std::string& out, const std::string& charset, std::u16string_view text)
{
    iconv_t cd = CachedIconv(charset, kUtf16);
    if (cd == kNoIconv) return false;
    AppendMultiByte(out, cd, text);
    return true;
}

// Position of the first byte at or after `i` that is not ASCII, eight bytes at a time.
size_t SkipAscii(std::string_view bytes, size_t i)
{
    constexpr uint64_t kHighBits = 0x8080808080808080u;
    while (i + 8 <= bytes.size()) {
        uint64_t word;
        std::memcpy(&word, bytes.data() + i, sizeof word);
        if (word & kHighBits) break;
        i += 8;
    }
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) < 0x80) ++i;
    return i;
}

size_t SkipNonAscii(std::string_view bytes, size_t i)
{
    while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x80) ++i;
    return i;
}

// Length of the well-formed UTF-8 sequence of two to four bytes that starts at `i`, or 0.
// These are the sequences iconv accepts: no overlong forms, no surrogates, nothing past U+10FFFF.
size_t Utf8SequenceLength(std::string_view bytes, size_t i)
{
    auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[i + k]); };
    unsigned char lead = at(0);
    size_t length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || i + length > bytes.size()) return 0;
    unsigned char low = lead == 0xE0 ? 0xA0 : lead == 0xF0 ? 0x90 : 0x80;
    unsigned char high = lead == 0xED ? 0x9F : lead == 0xF4 ? 0x8F : 0xBF;
    if (at(1) < low || at(1) > high) return 0;
    for (size_t k = 2; k < length; ++k) {
        if ((at(k) & 0xC0) != 0x80) return 0;
    }
    return length;
}

// UTF-8 to UTF-8 is the identity on valid text; only invalid bytes change, one U+FFFD each,
// exactly as the way through UTF-16 replaces them.
// Repairs bytes[start, ...) onto `out`, stopping at the first sequence boundary at or past
// `limit`; returns where it stopped. Each decision looks at the whole text, so pieces repaired
// one after another give what the whole repaired at once gives.
size_t AppendRepairedUtf8(std::string& out, std::string_view bytes, size_t start, size_t limit)
{
    const size_t end = std::min(limit, bytes.size());
    size_t spanStart = start;
    size_t i = start;
    while (i < end) {
        i = SkipAscii(bytes.substr(0, end), i);
        if (i >= end) break;
        size_t length = Utf8SequenceLength(bytes, i);
        if (length != 0) {
            i += length;
            continue;
        }
        out.append(bytes.data() + spanStart, i - spanStart);
        out.append("\xEF\xBF\xBD");
        spanStart = ++i;
    }
    out.append(bytes.data() + spanStart, i - spanStart);
    return i;
}

std::string RepairedUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    AppendRepairedUtf8(out, bytes, 0, bytes.size());
    return out;
}

// Whether the character set writes U+0000 to U+007F as the same single bytes, as UTF-8 does.
bool KeepsAscii(const std::string& charset)
{
    thread_local std::vector<std::pair<std::string, bool>> known;
    for (const auto& [name, keeps] : known) {
        if (name == charset) return keeps;
    }
    std::u16string ascii;
    std::string expected;
    for (int c = 0; c < 0x80; ++c) {
        ascii.push_back(static_cast<char16_t>(c));
        expected.push_back(static_cast<char>(c));
    }
    std::string converted;
    bool keeps = AppendMultiByte(converted, charset, ascii) && converted == expected;
    known.emplace_back(charset, keeps);
    return keeps;
}

char32_t DecodeSequence(const char* at, size_t length)
{
    auto bits = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(at[k]) & 0x3F); };
    char32_t lead = static_cast<unsigned char>(at[0]);
    if (length == 2) return (lead & 0x1F) << 6 | bits(1);
    if (length == 3) return (lead & 0x0F) << 12 | bits(1) << 6 | bits(2);
    return (lead & 0x07) << 18 | bits(1) << 12 | bits(2) << 6 | bits(3);
}

// UTF-8 into UTF-16 the way iconv reads it, with every invalid byte as one U+FFFD.
void AppendUtf16(std::u16string& out, std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        unsigned char lead = static_cast<unsigned char>(bytes[i]);
        size_t length = lead < 0x80 ? 1 : Utf8SequenceLength(bytes, i);
        char32_t code = length == 1 ? lead : length == 0 ? kReplacement : DecodeSequence(bytes.data() + i, length);
        if (code >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(code));
        }
        i += length == 0 ? 1 : length;
    }
}

// Where a stretch that needs converting ends: at the next ASCII run long enough to be worth
// copying on its own, or at the end of the text.
size_t StretchEnd(std::string_view bytes, size_t i)
{
    constexpr size_t kWorthCopying = 16;
    while (i < bytes.size()) {
        size_t asciiStart = SkipNonAscii(bytes, i);
        i = SkipAscii(bytes, asciiStart);
        if (i - asciiStart >= kWorthCopying) return asciiStart;
    }
    return i;
}

// An ASCII byte always stands for itself in UTF-8 and in the target, so long ASCII runs are
// copied and only the stretches between them are converted; the result is the same as
// converting the whole text at once.
std::string Utf8ToAsciiSuperset(std::string_view bytes, const std::string& charset)
{
    iconv_t cd = CachedIconv(charset, kUtf16);
    if (cd == kNoIconv) return {};
    std::string out;
    out.reserve(bytes.size());
    std::u16string wide;
    for (size_t i = 0; i < bytes.size();) {
        size_t asciiEnd = SkipAscii(bytes, i);
        out.append(bytes.data() + i, asciiEnd - i);
        i = StretchEnd(bytes, asciiEnd);
        if (i == asciiEnd) continue;
        wide.clear();
        AppendUtf16(wide, bytes.substr(asciiEnd, i - asciiEnd));
        AppendMultiByte(out, cd, wide);
    }
    return out;
}

size_t ReplaceInvalidByte(std::string& text, const char*, size_t)
{
    text.append("\xEF\xBF\xBD");
    return 1;
}

// Into UTF-8 straight from the source character set. Every character a code page decodes to
// has a UTF-8 form, and an undecodable byte becomes one U+FFFD as on the way through UTF-16,
// so the result is the same without the UTF-16 copy, twice the size of the text.
std::string Utf8FromCharset(std::string_view bytes, const std::string& charset)
{
    iconv_t cd = CachedIconv("UTF-8", charset);
    if (cd == kNoIconv) return {};
    std::string out;
    out.reserve(bytes.size());
    AppendConverted(out, cd, bytes, ReplaceInvalidByte);
    return out;
}

}  // namespace

std::string CodePageCharset(CodePage codePage)
{
    switch (codePage) {
    case CP_UTF8: return "UTF-8";
    case CP_THREAD_ACP: return ThreadCodeset();
    case CP_ACP: break;
    }
    return ProcessCodeset();
}

std::u16string MultiByteToWide(CodePage codePage, std::string_view bytes)
{
    std::u16string out;
    if (bytes.empty()) return out;
    // No character set here yields more UTF-16 units than it has bytes.
    out.reserve(bytes.size());
    if (!AppendWide(out, CodePageCharset(codePage), bytes)) return {};
    return out;
}

std::string WideToMultiByte(CodePage codePage, std::u16string_view text)
{
    std::string out;
    if (text.empty()) return out;
    out.reserve(text.size() * 2);
    if (!AppendMultiByte(out, CodePageCharset(codePage), text)) return {};
    return out;
}

std::string ConvertCodePage(CodePage from, CodePage to, std::string_view bytes)
{
    if (bytes.empty()) return {};
    std::string source = CodePageCharset(from);
    std::string target = CodePageCharset(to);
    if (source == "UTF-8") {
        if (target == "UTF-8") return RepairedUtf8(bytes);
        if (KeepsAscii(target)) return Utf8ToAsciiSuperset(bytes, target);
    } else if (target == "UTF-8") {
        return Utf8FromCharset(bytes, source);
    }
    return WideToMultiByte(to, MultiByteToWide(from, bytes));
}

struct Utf8Reader::Converter {
    std::string_view source;
    size_t position = 0;
    size_t pieceSize;
    bool repair = false;                     // the source is UTF-8 already
    iconv_t cd = kNoIconv;                   // this reader's own: it may be read on another thread

    ~Converter()
    {
        if (cd != kNoIconv) iconv_close(cd);
    }

    // The next piece of the result onto `out`; false at the end.
    bool convertPiece(std::string& out)
    {
        if (position >= source.size()) return false;
        if (repair) {
            position = AppendRepairedUtf8(out, source, position, position + pieceSize);
            return true;
        }
        // A sequence cut off at the piece's end waits for the next piece; a piece too short to
        // hold one grows.
        for (size_t length = pieceSize;; length += pieceSize) {
            size_t end = std::min(source.size(), position + length);
            size_t used = AppendConverted(out, cd, source.substr(position, end - position), ReplaceInvalidByte,
                                          end < source.size());
            if (used == 0 && end < source.size()) continue;
            position += used;
            return true;
        }
    }
};

Utf8Reader::Utf8Reader(CodePage from, std::string_view source, size_t pieceSize)
    : m_converter(std::make_unique<Converter>())
{
    Converter& c = *m_converter;
    c.source = source;
    c.pieceSize = std::max<size_t>(1, pieceSize);
    std::string charset = CodePageCharset(from);
    if (charset == "UTF-8") {
        c.repair = true;
    } else {
        c.cd = iconv_open("UTF-8", charset.c_str());
        if (c.cd == kNoIconv) c.position = source.size();  // as ConvertCodePage: no text
    }
}

Utf8Reader::~Utf8Reader() = default;

size_t Utf8Reader::read(char* out, size_t capacity)
{
    size_t written = 0;
    while (written < capacity) {
        if (m_pendingAt == m_pending.size()) {
            m_pending.clear();
            m_pendingAt = 0;
            if (!m_converter->convertPiece(m_pending)) break;
            continue;
        }
        size_t count = std::min(capacity - written, m_pending.size() - m_pendingAt);
        std::memcpy(out + written, m_pending.data() + m_pendingAt, count);
        m_pendingAt += count;
        written += count;
    }
    return written;
}
