/*
 * BEGIN_MESSAGE_MAP and END_MESSAGE_MAP define a class's OnWndMsg around a function-local static
 * array of MessageEntry rows built by the ON_ macros. The rows are searched in order; the first
 * that matches runs its member and stores its return in result, and anything unmatched goes to the
 * base class's OnWndMsg. Each row holds its member function in a variant, and Invoke unpacks the
 * message fields the way that signature needs.
 */
#pragma once
// Message tables: static arrays of (message or notification, control id, member function).
// Each ON_ macro accepts only a member function of the signature its message carries, so a
// mismatch is a compile error rather than a surprise at run time.
#include <cstdint>
#include <type_traits>
#include <variant>

#include "platform/framework/messages.h"
#include "platform/framework/resources.h"

template <class T>
struct MessageEntry {
    using Plain = void (T::*)();
    using SysCommand = void (T::*)(unsigned, intptr_t);
    using Size = void (T::*)(unsigned, int, int);
    using QueryIcon = HICON (T::*)();
    using Mouse = void (T::*)(unsigned, CPoint);

    unsigned message;
    unsigned code;
    int id;
    std::variant<Plain, SysCommand, Size, QueryIcon, Mouse> handler;

    // Only WM_COMMAND rows carry a notification code and control id; the other factories leave
    // both at 0, and Matches ignores them.
    static MessageEntry Command(unsigned code, int id, Plain fn) { return {WM_COMMAND, code, id, fn}; }
    static MessageEntry Message(unsigned message, Plain fn) { return {message, 0, 0, fn}; }
    static MessageEntry Message(unsigned message, SysCommand fn) { return {message, 0, 0, fn}; }
    static MessageEntry Message(unsigned message, Size fn) { return {message, 0, 0, fn}; }
    static MessageEntry Message(unsigned message, QueryIcon fn) { return {message, 0, 0, fn}; }
    static MessageEntry Message(unsigned message, Mouse fn) { return {message, 0, 0, fn}; }

    bool Matches(const MSG& msg) const
    {
        // For example, WM_COMMAND with code BN_CLICKED (0) and id 1 matches Command(BN_CLICKED, 1,
        // ...) but not Command(LBN_DBLCLK, 1, ...), while a WM_PAINT row matches every WM_PAINT
        // whatever its id.
        return msg.message == message && (message != WM_COMMAND || (msg.code == code && msg.id == id));
    }

    intptr_t Invoke(T& self, const MSG& msg) const
    {
        return std::visit(
            [&](auto fn) -> intptr_t {
                using Fn = decltype(fn);
                if constexpr (std::is_same_v<Fn, Plain>) (self.*fn)();
                else if constexpr (std::is_same_v<Fn, SysCommand>) (self.*fn)(static_cast<unsigned>(msg.wParam), msg.lParam);
                else if constexpr (std::is_same_v<Fn, Size>)
                    (self.*fn)(static_cast<unsigned>(msg.wParam), msg.point.x, msg.point.y);
                else if constexpr (std::is_same_v<Fn, QueryIcon>) return reinterpret_cast<intptr_t>((self.*fn)());
                else (self.*fn)(static_cast<unsigned>(msg.wParam), msg.point);
                // Every other handler's result is 0.
                return 0;
            },
            handler);
    }
};

#define DECLARE_MESSAGE_MAP() \
protected:                    \
    bool OnWndMsg(MSG& message, intptr_t& result) override;

// The table is built on the first message. Duplicate rows compile, but only the first matching one
// is ever called.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                    \
    bool theClass::OnWndMsg(MSG& message, intptr_t& result)      \
    {                                                             \
        using ThisClass = theClass;                               \
        using TheBaseClass = baseClass;                           \
        static const MessageEntry<ThisClass> entries[] = {

#define END_MESSAGE_MAP()                                         \
        };                                                        \
        for (const auto& entry : entries) {                       \
            if (entry.Matches(message)) {                         \
                result = entry.Invoke(*this, message);            \
                return true;                                      \
            }                                                     \
        }                                                         \
        return TheBaseClass::OnWndMsg(message, result);           \
    }

// The ON_ macros name ThisClass and end with a comma, so they only work between BEGIN_MESSAGE_MAP
// and END_MESSAGE_MAP.
#define ON_BN_CLICKED(id, memberFn) MessageEntry<ThisClass>::Command(BN_CLICKED, id, memberFn),
#define ON_LBN_DBLCLK(id, memberFn) MessageEntry<ThisClass>::Command(LBN_DBLCLK, id, memberFn),
// The member is fixed by name: ON_WM_SYSCOMMAND always binds ThisClass::OnSysCommand, ON_WM_PAINT
// always binds OnPaint, and so on.
#define ON_WM_SYSCOMMAND() MessageEntry<ThisClass>::Message(WM_SYSCOMMAND, &ThisClass::OnSysCommand),
#define ON_WM_PAINT() MessageEntry<ThisClass>::Message(WM_PAINT, &ThisClass::OnPaint),
#define ON_WM_QUERYDRAGICON() MessageEntry<ThisClass>::Message(WM_QUERYDRAGICON, &ThisClass::OnQueryDragIcon),
#define ON_WM_SIZE() MessageEntry<ThisClass>::Message(WM_SIZE, &ThisClass::OnSize),
#define ON_WM_LBUTTONDBLCLK() MessageEntry<ThisClass>::Message(WM_LBUTTONDBLCLK, &ThisClass::OnLButtonDblClk),
