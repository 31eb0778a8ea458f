#pragma once
// Another X client that counts the bells rung on the display (XKB bell notifications), so that a
// test can tell that the program refused input audibly rather than dropping it without a sign.

// Xlib's Display, kept out of the header: Xlib's macros clash with the test framework's names.
struct _XDisplay;

namespace testing_support {

class BellProbe {
public:
    BellProbe();
    ~BellProbe();
    BellProbe(const BellProbe&) = delete;
    BellProbe& operator=(const BellProbe&) = delete;

    bool connected() const { return m_display != nullptr; }
    // The bells rung since the probe started, as far as the server has them: a bell the program
    // rang is counted once the program has flushed its requests (its main loop does that).
    int bells();

private:
    _XDisplay* m_display = nullptr;
    int m_xkbEvent = 0;
    int m_bells = 0;
};

}  // namespace testing_support
