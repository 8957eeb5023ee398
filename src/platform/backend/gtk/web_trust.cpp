/*
 * Checks server certificates against one extra CA loaded from a file, then tells WebKit to accept
 * a given certificate for a given host. `load` keeps the CA and the folder it came from.
 * `allow_known_server` looks in that folder for server.pem and accepts it in advance for every DNS
 * name and IP address it lists. `retry_if_trusted` handles a failed load whose only error is an
 * unknown CA: it checks the chain and the host, accepts the certificate, then loads the page
 * again.
 */
#include "platform/backend/gtk/web_trust.hpp"

#include <filesystem>

namespace zuva::gtk {

std::unique_ptr<ExtraCaTrust> ExtraCaTrust::load(const std::string& ca_file) {
    GError* raw_error = nullptr;
    GTlsCertificate* ca = g_tls_certificate_new_from_file(ca_file.c_str(), &raw_error);
    // Taking ownership at once frees the error whether or not the load worked.
    ErrorPtr error(raw_error);
    if (ca == nullptr)
        return nullptr;
    return std::unique_ptr<ExtraCaTrust>(new ExtraCaTrust(
        ObjectPtr<GTlsCertificate>(ca), std::filesystem::path(ca_file).parent_path().string()));
}

bool ExtraCaTrust::chains_to_ca(GTlsCertificate* certificate, const char* host) const {
    ObjectPtr<GSocketConnectable> identity;
    // With no host, only the chain is checked; with one, the certificate must also name it.
    if (host != nullptr)
        identity.reset(g_network_address_new(host, 443));
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    GTlsCertificateFlags flags = g_tls_certificate_verify(certificate, identity.get(), ca_.get());
    G_GNUC_END_IGNORE_DEPRECATIONS
    return flags == 0;
}

void ExtraCaTrust::allow_known_server(WebKitWebContext* context) const {
    const std::string server_file = (std::filesystem::path(folder_) / "server.pem").string();
    GError* raw_error = nullptr;
    ObjectPtr<GTlsCertificate> server(g_tls_certificate_new_from_file(server_file.c_str(), &raw_error));
    ErrorPtr error(raw_error);
    // No host is checked here, because the certificate is accepted for the names it carries
    // itself.
    if (!server || !chains_to_ca(server.get(), nullptr))
        return;
    // The lambda owns each array it is given and releases it, even when the array is empty.
    auto allow_each = [&](GPtrArray* names, auto to_text) {
        if (names == nullptr)
            return;
        for (guint i = 0; i < names->len; ++i) {
            std::string host = to_text(g_ptr_array_index(names, i));
            if (!host.empty())
                webkit_web_context_allow_tls_certificate_for_host(context, server.get(), host.c_str());
        }
        g_ptr_array_unref(names);
    };
    GPtrArray* dns_names = nullptr;
    GPtrArray* addresses = nullptr;
    g_object_get(server.get(), "dns-names", &dns_names, "ip-addresses", &addresses, nullptr);
    // DNS names come as GBytes without a terminating NUL, so the size is passed along.
    allow_each(dns_names, [](gpointer name) {
        gsize size = 0;
        const char* data = static_cast<const char*>(g_bytes_get_data(static_cast<GBytes*>(name), &size));
        return data != nullptr ? std::string(data, size) : std::string();
    });
    allow_each(addresses, [](gpointer address) {
        CharPtr text(g_inet_address_to_string(static_cast<GInetAddress*>(address)));
        return text ? std::string(text.get()) : std::string();
    });
}

bool ExtraCaTrust::retry_if_trusted(WebKitWebContext* context, WebKitWebView* view, const char* failing_uri,
                                    GTlsCertificate* certificate, GTlsCertificateFlags errors) const {
    // Only an unknown CA alone qualifies. Unknown CA together with an expired certificate, for
    // example, is left to WebKit.
    if (failing_uri == nullptr || certificate == nullptr || errors != G_TLS_CERTIFICATE_UNKNOWN_CA)
        return false;
    GUri* uri = g_uri_parse(failing_uri, G_URI_FLAGS_NONE, nullptr);
    if (uri == nullptr)
        return false;
    std::string host = g_uri_get_host(uri) != nullptr ? g_uri_get_host(uri) : "";
    g_uri_unref(uri);
    // A bracketed literal such as "[::1]" becomes "::1" before it is checked and allowed.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (host.empty() || !chains_to_ca(certificate, host.c_str()))
        return false;
    // The certificate is allowed before the reload, so the second attempt passes the check.
    webkit_web_context_allow_tls_certificate_for_host(context, certificate, host.c_str());
    webkit_web_view_load_uri(view, failing_uri);
    return true;
}

}  // namespace zuva::gtk
