#include "platform/webkit/web_body_writer.h"

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/webkit/web_bounded_wait.h"
#include "platform/webkit/web_gobject.h"
#include "platform/webkit/web_navigation_script.h"

namespace {

// The HTML arrives split at its NUL characters, which a GVariant string cannot hold, as an
// object {"0": part, "1": part, ...}: arguments take strings, numbers and dictionaries only.
// It runs in the host's own script world, where a page cannot have redefined innerHTML.
constexpr const char* kWriteBody = R"JS(
const body = document.body;
if (!body) return false;
const count = Object.keys(parts).length;
let html = '';
for (let i = 0; i < count; ++i) html += (i > 0 ? '\u0000' : '') + parts[String(i)];
body.innerHTML = html;
return true;
)JS";

struct Completion {
    bool done = false;
    bool written = false;
};
using SharedCompletion = std::shared_ptr<Completion>;

void OnBodyWritten(GObject* view, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<SharedCompletion> completion(static_cast<SharedCompletion*>(data));
    GError* error = nullptr;
    auto value = GObjectRef<JSCValue>::adopt(
        webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
    g_clear_error(&error);
    (*completion)->written = value && jsc_value_is_boolean(value.get()) && jsc_value_to_boolean(value.get());
    (*completion)->done = true;
}

GVariant* BodyArguments(const std::string& html)
{
    GVariantBuilder parts;
    g_variant_builder_init(&parts, G_VARIANT_TYPE_VARDICT);
    size_t start = 0;
    for (int index = 0;; ++index) {
        size_t nul = html.find('\0', start);
        size_t end = nul == std::string::npos ? html.size() : nul;
        GText valid(g_utf8_make_valid(html.data() + start, static_cast<gssize>(end - start)));
        g_variant_builder_add(&parts, "{sv}", std::to_string(index).c_str(), g_variant_new_string(valid.get()));
        if (nul == std::string::npos) break;
        start = nul + 1;
    }
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "parts", g_variant_builder_end(&parts));
    return g_variant_builder_end(&arguments);
}

}  // namespace

bool WriteBodyHtml(WebKitWebView* view, const std::string& utf8Html, std::chrono::milliseconds bound)
{
    auto completion = std::make_shared<Completion>();
    auto cancellable = GObjectRef<GCancellable>::adopt(g_cancellable_new());
    webkit_web_view_call_async_javascript_function(view, kWriteBody, -1, BodyArguments(utf8Html),
                                                   kNavigationScriptWorld, nullptr, cancellable.get(),
                                                   OnBodyWritten, new SharedCompletion(completion));
    if (!WaitWithoutInput([&] { return completion->done; }, bound)) g_cancellable_cancel(cancellable.get());
    return completion->written;
}
