/* The bridge benchmark's peer: the engine's own page-to-native round trip with nothing of ours in
 * it. A WebKitGTK window loads a page that posts a message to a script-message handler with a reply
 * and awaits the answer, again and again, and times the calls itself.
 *
 *     bench_acl_bare_bridge [CALLS]      (default 2000; prints "ns_per_call=N")
 */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <webkit2/webkit2.h>

static double result = -1;

static gboolean on_message(WebKitUserContentManager* manager, JSCValue* value,
                           WebKitScriptMessageReply* reply, gpointer data) {
    (void)manager;
    (void)data;
    if (jsc_value_is_number(value) && jsc_value_to_double(value) >= 0) {
        result = jsc_value_to_double(value);
        gtk_main_quit();
    }
    JSCValue* answer = jsc_value_new_null(jsc_value_get_context(value));
    webkit_script_message_reply_return_value(reply, answer);
    g_object_unref(answer);
    return TRUE;
}

int main(int argc, char** argv) {
    long calls = argc > 1 ? atol(argv[1]) : 2000;
    gtk_init(&argc, &argv);
    WebKitUserContentManager* manager = webkit_user_content_manager_new();
    g_signal_connect(manager, "script-message-with-reply-received::bench", G_CALLBACK(on_message), NULL);
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, "bench", NULL);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
    GtkWidget* view = g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", manager, NULL);
    gtk_container_add(GTK_CONTAINER(window), view);
    char page[2048];
    snprintf(page, sizeof page,
             "<!doctype html><meta charset=\"utf-8\"><title>bench</title><script>"
             "(async () => {"
             "  const post = (v) => window.webkit.messageHandlers.bench.postMessage(v);"
             "  for (let i = 0; i < 200; i++) await post(-1);"
             "  const calls = %ld;"
             "  const start = performance.now();"
             "  for (let i = 0; i < calls; i++) await post(-1);"
             "  await post((performance.now() - start) * 1e6 / calls);"
             "})();</script>",
             calls);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "https://bench.invalid/");
    gtk_widget_show_all(window);
    gtk_main();
    if (result < 0)
        return 1;
    printf("ns_per_call=%.1f\n", result);
    fflush(stdout);
    _Exit(0);
}
