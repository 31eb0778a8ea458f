#pragma once
// Ownership of GLib things for the browser host: an owned GObject reference, g_free'd text,
// and a main-loop source removed when its owner goes.
#include <glib-object.h>

#include <memory>
#include <string>
#include <utility>

template <typename T>
class GObjectRef {
public:
    GObjectRef() = default;
    // Takes over a reference that the caller owns.
    static GObjectRef adopt(T* object) { return GObjectRef(object); }
    // Adds a reference of its own.
    static GObjectRef share(T* object) { return GObjectRef(object ? static_cast<T*>(g_object_ref(object)) : nullptr); }

    GObjectRef(GObjectRef&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    GObjectRef& operator=(GObjectRef&& other) noexcept
    {
        if (this != &other) reset(std::exchange(other.m_object, nullptr));
        return *this;
    }
    GObjectRef(const GObjectRef&) = delete;
    GObjectRef& operator=(const GObjectRef&) = delete;
    ~GObjectRef() { reset(nullptr); }

    T* get() const { return m_object; }
    explicit operator bool() const { return m_object != nullptr; }

private:
    explicit GObjectRef(T* object) : m_object(object) {}
    void reset(T* object)
    {
        if (m_object) g_object_unref(m_object);
        m_object = object;
    }

    T* m_object = nullptr;
};

struct GFreeDeleter {
    void operator()(void* memory) const { g_free(memory); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

inline std::string TextOrEmpty(const char* text) { return text ? text : ""; }

// A main-loop source id that is removed unless it has already run.
class SourceId {
public:
    SourceId() = default;
    SourceId(const SourceId&) = delete;
    SourceId& operator=(const SourceId&) = delete;
    ~SourceId() { cancel(); }

    void set(guint id)
    {
        cancel();
        m_id = id;
    }
    // For the source itself, which returns G_SOURCE_REMOVE.
    void ran() { m_id = 0; }
    bool pending() const { return m_id != 0; }
    void cancel()
    {
        if (m_id) g_source_remove(std::exchange(m_id, 0));
    }

private:
    guint m_id = 0;
};
