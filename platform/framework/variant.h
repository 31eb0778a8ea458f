#pragma once
// The values an embedded control hands its event handlers: nothing, a UTF-16 string, or a
// one-dimensional array of bytes with its bounds.
#include <string>
#include <vector>

struct SafeArray {
    long lowerBound = 0;
    std::vector<unsigned char> data;
    long upperBound() const { return lowerBound + static_cast<long>(data.size()) - 1; }
    // Pointer to the elements, as SafeArrayAccessData hands it out.
    const unsigned char* AccessData() const { return data.data(); }
};

enum VarType { VT_EMPTY = 0, VT_BSTR = 8, VT_ARRAY_UI1 = 0x2011 };

struct Variant {
    VarType vt = VT_EMPTY;
    std::u16string bstrVal;
    SafeArray parray;

    static Variant String(std::u16string text) { return {VT_BSTR, std::move(text), {}}; }
    static Variant Bytes(std::vector<unsigned char> bytes) { return {VT_ARRAY_UI1, {}, {0, std::move(bytes)}}; }
    bool IsArray() const { return vt == VT_ARRAY_UI1; }
};

// A browser or frame, as the control identifies the one that navigates.
struct IDispatch;

enum : int { DISPID_BEFORENAVIGATE2 = 250 };

struct NavigateEventArgs {
    IDispatch* disp = nullptr;
    Variant url, flags, targetFrameName, postData, headers;
    bool cancel = false;
};
