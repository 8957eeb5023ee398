/* A bare WebKitGTK window showing one page: the peer that run_bench puts beside the program.
 *
 *   bench_window_bare URL [CERT_DIR]
 *
 * A 1200 x 820 GTK window holding one web view that loads URL at once. With CERT_DIR, the server
 * certificate that the stand-in service keeps there (server.pem) is accepted for every name it
 * carries, as the program's builds pointed at the stand-in do. Closing the window ends it. */

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

static void allow_server_certificate(WebKitWebContext* context, const char* cert_dir) {
    gchar* file = g_build_filename(cert_dir, "server.pem", NULL);
    GTlsCertificate* server = g_tls_certificate_new_from_file(file, NULL);
    g_free(file);
    if (server == NULL)
        return;
    GPtrArray* names = NULL;
    GPtrArray* addresses = NULL;
    g_object_get(server, "dns-names", &names, "ip-addresses", &addresses, NULL);
    for (guint i = 0; names != NULL && i < names->len; ++i) {
        gsize size = 0;
        const char* data = g_bytes_get_data(g_ptr_array_index(names, i), &size);
        gchar* host = g_strndup(data, size);
        webkit_web_context_allow_tls_certificate_for_host(context, server, host);
        g_free(host);
    }
    for (guint i = 0; addresses != NULL && i < addresses->len; ++i) {
        gchar* host = g_inet_address_to_string(g_ptr_array_index(addresses, i));
        webkit_web_context_allow_tls_certificate_for_host(context, server, host);
        g_free(host);
    }
    if (names != NULL)
        g_ptr_array_unref(names);
    if (addresses != NULL)
        g_ptr_array_unref(addresses);
    g_object_unref(server);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        g_printerr("usage: %s URL [CERT_DIR]\n", argv[0]);
        return 2;
    }
    gtk_init(&argc, &argv);
    WebKitWebContext* context = webkit_web_context_get_default();
    if (argc > 2)
        allow_server_certificate(context, argv[2]);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), "bare");
    gtk_window_set_default_size(GTK_WINDOW(window), 1200, 820);
    GtkWidget* view = webkit_web_view_new_with_context(context);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
