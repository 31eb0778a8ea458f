/*
 * Macros that define a class's OnControlEvent as a function-local static table of (control id,
 * event id, member) rows. The table is built on the first call and searched in order. The first
 * row matching both ids receives the event, and anything unmatched goes to the base class.
 */
#pragma once
// Event-sink tables: which member function receives which event of which embedded control.
#include "platform/framework/variant.h"

template <class T>
struct EventSinkEntry {
    using BeforeNavigate = void (T::*)(IDispatch*, Variant*, Variant*, Variant*, Variant*, Variant*, bool*);
    int controlId;
    int dispid;
    BeforeNavigate handler;

    // The handler receives pointers into the caller's NavigateEventArgs, so setting *cancel or
    // changing a Variant is seen by whoever dispatched the event.
    void Invoke(T& self, NavigateEventArgs& a) const
    {
        (self.*handler)(a.disp, &a.url, &a.flags, &a.targetFrameName, &a.postData, &a.headers, &a.cancel);
    }
};

#define DECLARE_EVENTSINK_MAP() \
protected:                      \
    bool OnControlEvent(int controlId, int dispid, NavigateEventArgs& args) override;

#define BEGIN_EVENTSINK_MAP(theClass, baseClass)                                      \
    bool theClass::OnControlEvent(int controlId, int dispid, NavigateEventArgs& args) \
    {                                                                                 \
        using ThisClass = theClass;                                                   \
        using TheBaseClass = baseClass;                                               \
        static const EventSinkEntry<ThisClass> entries[] = {

// Each row ends with a comma and names ThisClass, so rows only work between BEGIN_EVENTSINK_MAP
// and END_EVENTSINK_MAP.
#define ON_EVENT(theClass, id, dispid, memberFn) EventSinkEntry<ThisClass>{id, dispid, &theClass::memberFn},

#define END_EVENTSINK_MAP()                                                 \
        };                                                                  \
        for (const auto& entry : entries) {                                 \
            if (entry.controlId == controlId && entry.dispid == dispid) {   \
                entry.Invoke(*this, args);                                  \
                return true;                                                \
            }                                                               \
        }                                                                   \
        return TheBaseClass::OnControlEvent(controlId, dispid, args);       \
    }
