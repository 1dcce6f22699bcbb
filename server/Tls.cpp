#include "server/Tls.h"

#include <gnutls/abstract.h>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace quorb::server {

namespace {

struct Pair {
    std::vector<gnutls_pcert_st> chain;
    gnutls_privkey_t key = nullptr;
    ~Pair() {
        for (auto& c : chain) gnutls_pcert_deinit(&c);
        if (key) gnutls_privkey_deinit(key);
    }
};

std::mutex mutex;
Pair* current = nullptr;
// Pairs replaced by a reload: a handshake may still be using one, so they are kept; reloads
// are rare and a pair is a few kilobytes.
std::vector<std::unique_ptr<Pair>> pairs;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void check(int rc, const std::string& what) {
    if (rc < 0) throw std::runtime_error(what + ": " + gnutls_strerror(rc));
}

int retrieve(gnutls_session_t, const gnutls_datum_t*, int, const gnutls_pk_algorithm_t*, int,
             gnutls_pcert_st** chain, unsigned int* length, gnutls_privkey_t* key) {
    std::lock_guard lock(mutex);
    if (!current) return -1;
    *chain = current->chain.data();
    *length = static_cast<unsigned>(current->chain.size());
    *key = current->key;
    return 0;
}

}  // namespace

void Tls::load(const std::string& certificateFile, const std::string& keyFile) {
    std::string certificate = readFile(certificateFile);
    std::string key = readFile(keyFile);
    gnutls_datum_t certData{reinterpret_cast<unsigned char*>(certificate.data()),
                            static_cast<unsigned>(certificate.size())};
    gnutls_datum_t keyData{reinterpret_cast<unsigned char*>(key.data()),
                           static_cast<unsigned>(key.size())};

    // That the key is the certificate's: GnuTLS checks it when both go into one credential.
    gnutls_certificate_credentials_t probe = nullptr;
    check(gnutls_certificate_allocate_credentials(&probe), "TLS");
    int rc = gnutls_certificate_set_x509_key_mem2(probe, &certData, &keyData, GNUTLS_X509_FMT_PEM,
                                                  nullptr, 0);
    gnutls_certificate_free_credentials(probe);
    check(rc, certificateFile + " and " + keyFile);

    auto pair = std::make_unique<Pair>();
    pair->chain.resize(16);
    unsigned count = 16;
    check(gnutls_pcert_list_import_x509_raw(pair->chain.data(), &count, &certData,
                                            GNUTLS_X509_FMT_PEM, 0),
          certificateFile);
    pair->chain.resize(count);
    check(gnutls_privkey_init(&pair->key), "TLS");
    check(gnutls_privkey_import_x509_raw(pair->key, &keyData, GNUTLS_X509_FMT_PEM, nullptr, 0),
          keyFile);
    std::lock_guard lock(mutex);
    current = pair.get();
    pairs.push_back(std::move(pair));
}

bool Tls::loaded() {
    std::lock_guard lock(mutex);
    return current != nullptr;
}

void* Tls::certificateCallback() {
    return reinterpret_cast<void*>(static_cast<gnutls_certificate_retrieve_function2*>(&retrieve));
}

}  // namespace quorb::server
