/*
 * Runs a script in a WebKit view without blocking on it: the evaluation is started with a
 * callback, then a bounded wait polls until OnEvaluated marks the shared Outcome done. The
 * callback turns the script's value into text, or into an "error: " message; the caller then moves
 * the text out and frees the Outcome.
 */
#include "platform/testing/web_page_script.h"

#include <webkit2/webkit2.h>

#include <chrono>

#include "platform/webkit/web_bounded_wait.h"

namespace {
// Ten seconds; a script still running after that is reported as not finished.
constexpr std::chrono::milliseconds kScriptBound{10000};

struct Outcome {
    bool done = false;
    std::string text;
};

void OnEvaluated(GObject* source, GAsyncResult* result, gpointer data)
{
    auto* outcome = static_cast<Outcome*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) {
        char* text = jsc_value_to_string(value);
        outcome->text = text ? text : "";
        g_free(text);
        g_object_unref(value);
    } else {
        // When no GError was set, only the "error: " prefix remains.
        outcome->text = std::string("error: ") + (error ? error->message : "");
        g_clear_error(&error);
    }
    outcome->done = true;
}
}  // namespace

std::string RunPageScriptIn(GtkWidget* webView, const std::string& script)
{
    // The outcome lives on the heap: a script that never finishes still answers after we gave up.
    auto* outcome = new Outcome;
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(webView), script.c_str(), -1, nullptr, nullptr, nullptr,
                                        OnEvaluated, outcome);
    // On timeout the Outcome stays allocated, so the late callback still has somewhere to write.
    if (!WaitWithoutInput([&] { return outcome->done; }, kScriptBound)) return "error: the script did not finish";
    std::string text = std::move(outcome->text);
    delete outcome;
    return text;
}
