#pragma once
// Ownership of the C-heap blocks that the exchange hands around, so that no path leaks them.
#include <cstdlib>
#include <memory>

#include "request/request.h"

struct FreeDeleter {
    void operator()(void* block) const { std::free(block); }
};
using HeapBlock = std::unique_ptr<char, FreeDeleter>;

// A ByteBuffer that frees its block unless the block has been handed over.
class OwnedBuffer {
public:
    OwnedBuffer() { m_ok = Request::InitBuffer(m_buffer); }
    ~OwnedBuffer() { std::free(m_buffer.begin); }
    OwnedBuffer(const OwnedBuffer&) = delete;
    OwnedBuffer& operator=(const OwnedBuffer&) = delete;

    ByteBuffer& get() { return m_buffer; }
    size_t size() const { return static_cast<size_t>(m_buffer.end - m_buffer.begin); }
    // Ends the block with its NUL and gives it away; null when it could not be allocated.
    HeapBlock HandOver()
    {
        if (!m_ok) return nullptr;
        *m_buffer.end = '\0';
        HeapBlock block(reinterpret_cast<char*>(m_buffer.begin));
        m_buffer = ByteBuffer{nullptr, nullptr, 0};
        m_ok = false;
        return block;
    }

private:
    ByteBuffer m_buffer;
    bool m_ok;
};

// The receiving side of an ExchangeResult: its three blocks are freed when this goes.
class OwnedExchangeResult {
public:
    OwnedExchangeResult() : m_result{nullptr, nullptr, nullptr, 0} {}
    ~OwnedExchangeResult()
    {
        std::free(m_result.transcript);
        std::free(m_result.head);
        std::free(m_result.body);
    }
    OwnedExchangeResult(const OwnedExchangeResult&) = delete;
    OwnedExchangeResult& operator=(const OwnedExchangeResult&) = delete;

    ExchangeResult& record() { return m_result; }
    const ExchangeResult& operator*() const { return m_result; }
    const ExchangeResult* operator->() const { return &m_result; }

private:
    ExchangeResult m_result;
};
