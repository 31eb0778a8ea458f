// InsertLineBreaks and ReplaceAll against the five rules applied one after the other by a
// plain replace-all that walks the text a character at a time, under the locale of
// TOLMIRA_FUZZ_LOCALE. The first input byte picks the operation; for ReplaceAll the find and
// replacement strings come from the input too.
#include <cstdint>
#include <string>

#include <fuzzer/FuzzedDataProvider.h>

#include "fuzz/support/fuzz_support.h"
#include "tools/text_ops.h"

namespace {

bool g_doubleByte = false;

// GBK's lead bytes; in a UTF-8 locale every byte starts a character of the walk.
bool IsLead(unsigned char byte) { return g_doubleByte && byte >= 0x81 && byte <= 0xFE; }

std::string ReferenceReplaceAll(const std::string& text, const std::string& find, const std::string& with)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text.compare(i, find.size(), find) == 0) {
            out += with;
            i += find.size();
        } else {
            size_t length = IsLead(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
            out.append(text, i, length);
            i += length;
        }
    }
    return out;
}

std::string ReferenceLineBreaks(std::string text)
{
    text = ReferenceReplaceAll(text, ",", ",\r\n");
    text = ReferenceReplaceAll(text, "{", "{\r\n");
    text = ReferenceReplaceAll(text, "[", "[\n\r");
    text = ReferenceReplaceAll(text, "},", "},\r\n");
    text = ReferenceReplaceAll(text, "],", "],\r\n");
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_doubleByte = fuzz_support::LocaleIsGbk(fuzz_support::SetFuzzLocale());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    if (input.ConsumeBool()) {
        // The find and replacement strings are NUL-terminated; the text is not.
        std::string find = input.ConsumeRandomLengthString(8).c_str();
        std::string with = input.ConsumeRandomLengthString(8).c_str();
        if (find.empty()) return 0;
        CString text(input.ConsumeRemainingBytesAsString());
        const std::string expected = ReferenceReplaceAll(text.str(), find, with);
        ReplaceAll(text, find.c_str(), with.c_str());
        FUZZ_CHECK(text.str() == expected);
    } else {
        CString text(input.ConsumeRemainingBytesAsString());
        const std::string expected = ReferenceLineBreaks(text.str());
        InsertLineBreaks(text);
        FUZZ_CHECK(text.str() == expected);
    }
    return 0;
}
