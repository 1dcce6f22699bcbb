#pragma once

#include <string>

namespace quorb::server {

// The server's certificate and key for HTTPS, read from PEM files. Each TLS handshake takes the
// pair loaded last, so a reload (SIGHUP) reaches new connections at once; connections already
// open keep theirs.
class Tls {
public:
    // Reads the certificate chain and the key, and checks that they belong together. Throws
    // std::runtime_error, keeping the pair loaded before.
    static void load(const std::string& certificateFile, const std::string& keyFile);
    static bool loaded();
    // The certificate callback for libmicrohttpd (MHD_OPTION_HTTPS_CERT_CALLBACK).
    static void* certificateCallback();
};

}  // namespace quorb::server
