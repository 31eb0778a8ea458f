/*
 * Turns a captured POST body into urlencoded form data. UrlencodedFormBody takes the media type
 * from the content type, before any ';'. Multipart bodies go through ParseMultipart and plain-text
 * bodies through ParsePlainText; each yields ordered name and value pairs, which Join re-encodes
 * with FormEncode. Parameter reads header parameters: the multipart boundary from the content
 * type, and each part's names from its Content-Disposition. Any other type, or a multipart body
 * that does not parse, comes back byte for byte as it was.
 */
#include "platform/webkit/web_form_body.h"
#include "platform/webkit/web_http_text.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace {

using web_http::EqualsNoCase;
using web_http::Lower;
using web_http::Trim;

using Fields = std::vector<std::pair<std::string, std::string>>;

// The byte-wise form encoding browsers use for urlencoded forms.
std::string FormEncode(std::string_view bytes)
{
    // Letters, digits and "*-._" pass unchanged, a space becomes '+', and every other byte becomes
    // '%' and two upper-case hex digits. For example "a b&c" gives "a+b%26c", since '&' is 0x26:
    // 0x26 >> 4 is 2 and 0x26 & 15 is 6.
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_')
            out += static_cast<char>(c);
        else if (c == ' ')
            out += '+';
        else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// A parameter of a header value: `name="quoted"` or `name=token`; browsers escape '"' in
// names as "%22", CR as "%0D" and LF as "%0A", which is how they are read back.
std::string Parameter(std::string_view value, std::string_view name)
{
    // Searching a lower-cased copy makes the parameter name match in any case, while the value is
    // cut from the original, so its case is kept; Lower keeps the length, so positions agree.
    std::string lower = Lower(value);
    size_t pos = 0;
    while ((pos = lower.find(std::string(name) + "=", pos)) != std::string::npos) {
        // The match must start the value or follow ';', a blank or a tab. So in `filename="b";
        // name="a"`, the "name=" inside "filename=" follows 'e' and is skipped, and the search
        // goes on to the real one.
        bool atStart = pos == 0 || lower[pos - 1] == ';' || lower[pos - 1] == ' ' || lower[pos - 1] == '\t';
        pos += name.size() + 1;
        if (!atStart) continue;
        // A quoted value runs to the next '"'. Without a closing quote it takes the rest of the
        // header.
        if (pos < value.size() && value[pos] == '"') {
            size_t end = value.find('"', pos + 1);
            return std::string(value.substr(pos + 1, end == std::string_view::npos ? std::string_view::npos : end - pos - 1));
        }
        // An unquoted token ends at the next ';' or at the end, and loses its surrounding blanks
        // and tabs.
        size_t end = value.find(';', pos);
        return std::string(Trim(value.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos)));
    }
    // An absent parameter gives an empty string; ParseMultipart treats an empty boundary as a
    // failed parse.
    return {};
}

std::string Unescape(std::string text)
{
    // After each replacement the search resumes one past the inserted character, so that character
    // is not scanned again.
    const std::pair<const char*, char> escapes[] = {{"%22", '"'}, {"%0D", '\r'}, {"%0A", '\n'}};
    for (const auto& [escaped, plain] : escapes)
        for (size_t pos = 0; (pos = text.find(escaped, pos)) != std::string::npos; ++pos) text.replace(pos, 3, 1, plain);
    return text;
}

bool ParseMultipart(std::string_view body, const std::string& boundary, Fields& fields)
{
    // Everything before the first delimiter, such as a preamble, is skipped by the find. After
    // each delimiter comes either "--", which closes the body, or CRLF and the next part's
    // headers.
    if (boundary.empty()) return false;
    std::string delimiter = "--" + boundary;
    size_t pos = body.find(delimiter);
    if (pos == std::string_view::npos) return false;
    pos += delimiter.size();
    for (;;) {
        if (body.substr(pos, 2) == "--") return true;  // the closing delimiter
        if (body.substr(pos, 2) != "\r\n") return false;
        pos += 2;
        size_t headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string_view::npos) return false;
        std::string_view head = body.substr(pos, headEnd - pos);
        // A part's content ends at the CRLF before the next delimiter; that CRLF belongs to the
        // delimiter and is not part of the value.
        size_t next = body.find("\r\n" + delimiter, headEnd + 4);
        if (next == std::string_view::npos) return false;
        std::string_view content = body.substr(headEnd + 4, next - headEnd - 4);
        std::string name, filename;
        bool isFile = false;
        size_t lineStart = 0;
        // Walks the part's header lines; the last line has no CRLF of its own and ends the loop at
        // the break below.
        while (lineStart <= head.size()) {
            size_t lineEnd = head.find("\r\n", lineStart);
            std::string_view line = head.substr(lineStart, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - lineStart);
            size_t colon = line.find(':');
            if (colon != std::string_view::npos && Lower(Trim(line.substr(0, colon))) == "content-disposition") {
                std::string_view value = line.substr(colon + 1);
                name = Unescape(Parameter(value, "name"));
                // Any "filename=" makes this a file field, even `filename=""`, which then gives an
                // empty value.
                isFile = Lower(value).find("filename=") != std::string::npos;
                filename = Unescape(Parameter(value, "filename"));
            }
            if (lineEnd == std::string_view::npos) break;
            lineStart = lineEnd + 2;
        }
        // A part without Content-Disposition is kept under an empty name.
        fields.emplace_back(name, isFile ? filename : std::string(content));
        // `next` points at the CRLF before the delimiter, so this lands just past the delimiter,
        // where "--" or CRLF is checked again.
        pos = next + 2 + delimiter.size();
    }
}

// Plain text is "name=value" lines; a value that itself held a line break cannot be told from
// the next field, so such a line without "=" continues the value before it.
Fields ParsePlainText(std::string_view body)
{
    Fields fields;
    // Only one trailing CRLF is dropped, so the final line terminator does not make an empty last
    // field.
    if (body.size() >= 2 && body.substr(body.size() - 2) == "\r\n") body.remove_suffix(2);
    size_t pos = 0;
    // An empty body yields no fields.
    while (pos <= body.size() && !body.empty()) {
        size_t end = body.find("\r\n", pos);
        std::string_view line = body.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        size_t equals = line.find('=');
        // A line without '=' that comes first becomes a name with an empty value.
        if (equals == std::string_view::npos && !fields.empty())
            fields.back().second.append("\r\n").append(line);
        else if (equals == std::string_view::npos)
            fields.emplace_back(std::string(line), std::string());
        else
            fields.emplace_back(std::string(line.substr(0, equals)), std::string(line.substr(equals + 1)));
        if (end == std::string_view::npos) break;
        pos = end + 2;
    }
    return fields;
}

// For {("a","1"), ("b c","x&y")} this gives "a=1&b+c=x%26y".
std::string Join(const Fields& fields)
{
    std::string out;
    for (const auto& [name, value] : fields) {
        if (!out.empty()) out += '&';
        out += FormEncode(name) + "=" + FormEncode(value);
    }
    return out;
}

}  // namespace

std::string UrlencodedFormBody(const std::string& contentType, const std::string& body)
{
    // For "Multipart/Form-Data; boundary=XYZ" the type is "multipart/form-data"; the boundary
    // itself is read from the whole header below.
    std::string type = Lower(Trim(std::string_view(contentType).substr(0, contentType.find(';'))));
    if (type == "multipart/form-data") {
        Fields fields;
        if (ParseMultipart(body, Parameter(contentType, "boundary"), fields)) return Join(fields);
        return body;
    }
    if (type == "text/plain") return Join(ParsePlainText(body));
    return body;
}
