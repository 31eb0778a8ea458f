#pragma once
// An error that a call into a control reports by exception, as the framework's dispatch calls
// do. The message dispatch catches it around each handler and reports it in a message box; the
// rest of the handler is skipped.
#include <string>

class CException {
public:
    explicit CException(std::string localMessage) : m_message(std::move(localMessage)) {}
    // The message, in the locale's character set.
    const std::string& GetErrorMessage() const { return m_message; }
    // Shows the message in the same box as the program's own failures.
    void ReportError() const;

private:
    std::string m_message;
};
