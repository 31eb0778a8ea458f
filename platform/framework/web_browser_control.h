#pragma once
// What the embedded browser control offers the wrapper attached to it: navigation, and the
// current document with its body element, whose content takes HTML.
#include <optional>
#include <string_view>

#include "platform/framework/wnd.h"

class HtmlElement {
public:
    explicit HtmlElement(WindowImpl* control) : m_control(control) {}
    // Replaces the element's content by the text, parsed as HTML; false when it could not.
    bool put_innerHTML(std::u16string_view html) const;

private:
    WindowImpl* m_control;
};

class HtmlDocument {
public:
    explicit HtmlDocument(WindowImpl* control) : m_control(control) {}
    std::optional<HtmlElement> get_body() const;

private:
    WindowImpl* m_control;
};

// The document's dispatch interface, as the control's Document property yields it.
class DocumentDispatch {
public:
    explicit DocumentDispatch(WindowImpl* control) : m_control(control) {}
    // The HTML view of the document; none when the document is not HTML.
    std::optional<HtmlDocument> QueryHtmlDocument() const;

private:
    WindowImpl* m_control;
};

// Starts a navigation; the control reports it to the dialog's event sink before returning.
void BrowserNavigate(const CWnd& control, std::u16string_view url);
// Stops what the page is loading and the navigations it has scheduled.
void BrowserStop(const CWnd& control);
std::optional<DocumentDispatch> BrowserGetDocument(const CWnd& control);
