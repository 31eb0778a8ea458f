#pragma once
// Another X client, on its own thread and its own connection, that keeps asking for the
// clipboard which this process owns and times each answer. The answer comes from this process's
// main loop, so the longest wait shows whether the window kept answering the window system
// while the program was waiting for something.
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

class SelectionProbe {
public:
    // `expected`: the clipboard's text (UTF-8) that each answer must carry.
    explicit SelectionProbe(std::string expected);
    ~SelectionProbe();
    SelectionProbe(const SelectionProbe&) = delete;
    SelectionProbe& operator=(const SelectionProbe&) = delete;

    void stop();
    std::chrono::milliseconds longestWait() const;
    size_t answers() const;
    size_t wrongAnswers() const;  // answers that did not carry the expected text
    bool connected() const { return m_connected; }

private:
    void run();

    std::string m_expected;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_connected{false};
    mutable std::mutex m_mutex;
    std::chrono::milliseconds m_longest{0};
    size_t m_answers = 0;
    size_t m_wrong = 0;
    std::thread m_thread;
};

}  // namespace testing_support
