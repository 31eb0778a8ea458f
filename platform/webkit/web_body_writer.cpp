#include "platform/webkit/web_body_writer.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>

#include "platform/webkit/web_bounded_wait.h"
#include "platform/webkit/web_gobject.h"
#include "platform/webkit/web_navigation_script.h"

namespace {

// The page fetches the HTML from the host instead of receiving it as a script argument: an
// argument is copied several times over in this process (into a JavaScript string, then
// serialised) before it leaves, where a fetched body is streamed out of the one buffer.
// The script runs in the host's own world, where a page cannot have redefined fetch or
// innerHTML; it writes into the body it found first, as the body was when it was asked.
constexpr const char* kWriteBody = R"JS(
const body = document.body;
if (!body) return false;
const response = await fetch(address, {cache: 'no-store'});
// Decoded as it was sent: a leading byte-order mark stays part of the text.
const html = new TextDecoder('utf-8', {ignoreBOM: true}).decode(await response.arrayBuffer());
// Parsed into a detached copy of the body and put in its place in one step: content written
// into the live body is announced node by node to every accessibility client listening,
// which made a large body take many times as long to show.
const fresh = body.cloneNode(false);
fresh.innerHTML = html;
body.replaceWith(fresh);
return true;
)JS";

constexpr const char* kBodyScheme = "tolmira-body";

// HTML read piece by piece while its write runs. The stream reads on a thread of its own; once
// the write is over the reader goes, and a late read fails instead of touching it.
struct PulledHtml {
    std::mutex mutex;
    HtmlReader read;
};
using SharedPull = std::shared_ptr<PulledHtml>;

// The bodies being written, by the path the page fetches them at.
std::map<std::string, SharedPull>& PendingBodies()
{
    static std::map<std::string, SharedPull> bodies;
    return bodies;
}

struct PullStream {
    GInputStream parent;
    SharedPull* pull;
};

struct PullStreamClass {
    GInputStreamClass parent;
};

G_DEFINE_TYPE(PullStream, pull_stream, G_TYPE_INPUT_STREAM)

gssize PullStreamRead(GInputStream* stream, void* buffer, gsize count, GCancellable*, GError** error)
{
    PulledHtml& pulled = **reinterpret_cast<PullStream*>(stream)->pull;
    std::lock_guard lock(pulled.mutex);
    if (!pulled.read) {
        g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CANCELLED, "the body's write is over");
        return -1;
    }
    return static_cast<gssize>(pulled.read(static_cast<char*>(buffer), count));
}

void pull_stream_finalize(GObject* object)
{
    delete reinterpret_cast<PullStream*>(object)->pull;
    G_OBJECT_CLASS(pull_stream_parent_class)->finalize(object);
}

void pull_stream_class_init(PullStreamClass* klass)
{
    G_OBJECT_CLASS(klass)->finalize = pull_stream_finalize;
    G_INPUT_STREAM_CLASS(klass)->read_fn = PullStreamRead;
}

void pull_stream_init(PullStream* stream) { stream->pull = nullptr; }

GInputStream* NewPullStream(const SharedPull& pull)
{
    auto* stream = static_cast<PullStream*>(g_object_new(pull_stream_get_type(), nullptr));
    stream->pull = new SharedPull(pull);
    return G_INPUT_STREAM(stream);
}

WebKitURISchemeResponse* BodyResponse(const SharedPull& body)
{
    GInputStream* stream = NewPullStream(body);
    // The length is known only at the end of the text.
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, -1);
    g_object_unref(stream);
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_response_set_content_type(response, "text/plain; charset=utf-8");
    // Whatever the page's origin, its fetch may read the body.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
    soup_message_headers_append(headers, "Cache-Control", "no-store");
    webkit_uri_scheme_response_set_http_headers(response, headers);
    return response;
}

void ServeBody(WebKitURISchemeRequest* request, gpointer)
{
    const char* path = webkit_uri_scheme_request_get_path(request);
    auto found = PendingBodies().find(path ? path : "");
    if (found == PendingBodies().end()) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no body is being written here");
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    WebKitURISchemeResponse* response = BodyResponse(found->second);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
}

void RegisterBodyScheme(WebKitWebContext* context)
{
    static std::set<WebKitWebContext*> registered;
    if (!registered.insert(context).second) return;
    webkit_web_context_register_uri_scheme(context, kBodyScheme, ServeBody, nullptr, nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kBodyScheme);
    // A page served over https may fetch from it too.
    webkit_security_manager_register_uri_scheme_as_secure(security, kBodyScheme);
}

// The body is offered at its own path while its write runs.
class OfferedBody {
public:
    explicit OfferedBody(SharedPull body) : m_body(std::move(body))
    {
        static unsigned long serial = 0;
        m_path = "/" + std::to_string(++serial);
        PendingBodies()[m_path] = m_body;
    }
    OfferedBody(const OfferedBody&) = delete;
    OfferedBody& operator=(const OfferedBody&) = delete;
    ~OfferedBody()
    {
        PendingBodies().erase(m_path);
        std::lock_guard lock(m_body->mutex);
        m_body->read = nullptr;
    }

    std::string address() const { return std::string(kBodyScheme) + "://" + m_path; }

private:
    SharedPull m_body;
    std::string m_path;
};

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

GVariant* WriteArguments(const std::string& address)
{
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "address", g_variant_new_string(address.c_str()));
    return g_variant_builder_end(&arguments);
}

}  // namespace

bool WriteBodyHtml(WebKitWebView* view, HtmlReader read, std::chrono::milliseconds bound)
{
    RegisterBodyScheme(webkit_web_view_get_context(view));
    auto pulled = std::make_shared<PulledHtml>();
    pulled->read = std::move(read);
    OfferedBody offered(std::move(pulled));
    auto completion = std::make_shared<Completion>();
    auto cancellable = GObjectRef<GCancellable>::adopt(g_cancellable_new());
    webkit_web_view_call_async_javascript_function(view, kWriteBody, -1, WriteArguments(offered.address()),
                                                   kNavigationScriptWorld, nullptr, cancellable.get(),
                                                   OnBodyWritten, new SharedCompletion(completion));
    if (!WaitWithoutInput([&] { return completion->done; }, bound)) g_cancellable_cancel(cancellable.get());
    return completion->written;
}
