#pragma once
// Resources as data: dialog templates, strings and icons. The program hands its table to the
// platform once at start; texts in it are UTF-8, positions and sizes in dialog units.
#include <cstdint>
#include <span>

#include "platform/text/CString.h"

enum class ControlKind { Static, Edit, Button, ListBox, Icon, ActiveX };

struct ControlTemplate {
    ControlKind kind;
    int id;
    uint32_t style;
    const char* text;
    int x, y, cx, cy;
    const char* classId = nullptr;  // for ActiveX controls
    int iconId = 0;                 // for icon labels
};

struct DialogTemplate {
    int id;
    const char* caption;
    uint32_t style;
    uint32_t exStyle;
    int x, y, cx, cy;
    const char* fontFace;
    int pointSize;
    std::span<const ControlTemplate> controls;
};

struct StringResource {
    int id;
    const char* text;
};

struct IconResource {
    int id;
    std::span<const unsigned char> png;
};

struct ResourceTable {
    std::span<const DialogTemplate> dialogs;
    std::span<const StringResource> strings;
    std::span<const IconResource> icons;
};

struct IconHandle;
using HICON = const IconHandle*;

void AfxSetResourceTable(const ResourceTable* table);
const DialogTemplate* FindDialogTemplate(int id);
// A string resource in the locale's character set; empty when there is none.
CString LoadResourceString(int id);
// The icon resource, decoded once; null when there is none.
HICON LoadIconResource(int id);
