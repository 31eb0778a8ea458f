#pragma once
// The form data of a captured POST as the program sends it again: urlencoded, whatever
// encoding the form used, built from the bytes the browser posted.
#include <string>

// `contentType` and `body` as the browser sent them. An urlencoded body (or one of a type no
// form produces) comes back unchanged; multipart and plain-text bodies have their fields
// encoded as an urlencoded form's would be. A file field gives its file name, as a form
// submitted urlencoded does.
std::string UrlencodedFormBody(const std::string& contentType, const std::string& body);
