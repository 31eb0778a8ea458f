/*
 * Plain point and rectangle values; Width and Height derive from the edges, so left 10 and right
 * 30 give 20.
 */
#pragma once
#include <cstdint>

struct CPoint {
    int32_t x = 0;
    int32_t y = 0;
};

struct CRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
    friend bool operator==(const CRect&, const CRect&) = default;
};
