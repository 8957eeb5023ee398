#pragma once
// Trust for the stand-in service's test certificate authority in the web views of builds pointed
// at it (the compile-time extra CA file is not empty). Production builds never create this: their
// web views check certificates against the system's roots only.
//
// A server certificate is trusted for a host only when it chains to that CA and names that host;
// the engine is then told to accept exactly that certificate for exactly that host.

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

#include "platform/backend/gtk/support/glib_ptr.hpp"

namespace zuva::gtk {

class ExtraCaTrust {
  public:
    // Nothing when the CA file cannot be read.
    static std::unique_ptr<ExtraCaTrust> load(const std::string& ca_file);

    // Accepts the stand-in's server certificate (server.pem beside the CA file), when it is there
    // and chains to the CA, for every name it carries, before any page loads.
    void allow_known_server(WebKitWebContext* context) const;

    // A page load failed on `errors`: when the certificate chains to the CA and names the host, it is
    // accepted for that host and the load is tried again (true). False leaves WebKit's error page.
    bool retry_if_trusted(WebKitWebContext* context, WebKitWebView* view, const char* failing_uri,
                          GTlsCertificate* certificate, GTlsCertificateFlags errors) const;

  private:
    explicit ExtraCaTrust(ObjectPtr<GTlsCertificate> ca, std::string folder)
        : ca_(std::move(ca)), folder_(std::move(folder)) {}
    bool chains_to_ca(GTlsCertificate* certificate, const char* host) const;

    ObjectPtr<GTlsCertificate> ca_;
    std::string folder_;
};

}  // namespace zuva::gtk
