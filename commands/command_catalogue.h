#pragma once
// What the catalogue keeps in memory for each command besides its name.
#include "platform/CString.h"

// The URL and the form data as they were saved or loaded, kept apart: either may hold commas.
struct CommandRequest {
    CString url;
    CString postData;
    bool operator==(const CommandRequest&) const = default;
};
