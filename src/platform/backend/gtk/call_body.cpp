/*
 * Reads a scheme request's body off the main thread, with a size cap, and hands the result back on
 * the main thread. read_call_body packs the stream, the cap and the callback into a BodyRead that
 * a GTask owns as its task data. read_on_worker fills it on a GLib worker thread, and on_read then
 * passes the body, or nothing, to the callback on the main context unless the cancellable was
 * cancelled. delete_body_read frees the BodyRead when the task goes, whether or not the callback
 * ran.
 */
#include "platform/backend/gtk/call_body.hpp"

#include <memory>
#include <new>
#include <utility>

#include "platform/backend/gtk/support/glib_ptr.hpp"
#include "platform/backend/gtk/support/safe_call.hpp"

namespace zuva::gtk {

namespace {

struct BodyRead {
    ObjectPtr<GInputStream> stream;  // null: the request has no body
    std::size_t cap = 0;
    std::string body;
    bool over_cap = false;
    std::function<void(std::optional<std::string>)> done;
};

void delete_body_read(gpointer data) noexcept {
    delete static_cast<BodyRead*>(data);
}

// On the worker thread: only the stream and the task's own data are touched here.
void read_on_worker(GTask* task, gpointer, gpointer data, GCancellable* cancellable) noexcept {
    auto* read = static_cast<BodyRead*>(data);
    try {
        char buffer[65536];
        while (read->stream) {
            const gssize got =
                g_input_stream_read(read->stream.get(), buffer, sizeof buffer, cancellable, nullptr);
            if (got <= 0)
                break;
            const auto size = static_cast<std::size_t>(got);
            // The check runs before appending: with a 4 MiB cap, a body of exactly 4 MiB passes,
            // while one byte more marks it over the cap and drops everything read so far.
            if (read->body.size() + size > read->cap) {
                read->over_cap = true;  // the rest is never read
                read->body.clear();
                read->body.shrink_to_fit();
                break;
            }
            read->body.append(buffer, size);
        }
    } catch (const std::bad_alloc&) {
        // An allocation failure is answered as if the body were over the cap.
        read->over_cap = true;
        read->body.clear();
    }
    g_task_return_boolean(task, TRUE);
}

// Back on the main thread.
void on_read(GObject*, GAsyncResult* result, gpointer) noexcept {
    GTask* task = G_TASK(result);
    GCancellable* cancellable = g_task_get_cancellable(task);
    // A cancelled cancellable skips the callback entirely; the task data is still freed through
    // its destroy function.
    if (cancellable != nullptr && g_cancellable_is_cancelled(cancellable))
        return;
    auto* read = static_cast<BodyRead*>(g_task_get_task_data(task));
    call_safely("the command bridge", [read] {
        const auto done = std::move(read->done);
        if (read->over_cap)
            done(std::nullopt);
        else
            done(std::move(read->body));
    });
}

}  // namespace

std::string call_body_too_large_text() {
    return "the call's body is larger than " + std::to_string(kMaxCallBodyBytes) + " bytes";
}

void read_call_body(WebKitURISchemeRequest* request, std::size_t cap, GCancellable* cancellable,
                    std::function<void(std::optional<std::string>)> done) {
    auto read = std::make_unique<BodyRead>();
    read->stream.reset(webkit_uri_scheme_request_get_http_body(request));
    read->cap = cap;
    read->done = std::move(done);
    GTask* task = g_task_new(nullptr, cancellable, on_read, nullptr);
    g_task_set_task_data(task, read.release(), delete_body_read);
    g_task_run_in_thread(task, read_on_worker);
    g_object_unref(task);
}

}  // namespace zuva::gtk
