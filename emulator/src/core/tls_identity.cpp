#include "core/tls_identity.h"

#include "core/files.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace emulator {

namespace {

struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertificateDeleter {
    void operator()(X509* certificate) const { X509_free(certificate); }
};
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Certificate = std::unique_ptr<X509, CertificateDeleter>;
using Bio = std::unique_ptr<BIO, BioDeleter>;

[[noreturn]] void fail(const std::string& what)
{
    unsigned long code = ERR_get_error();
    char detail[256] = "";
    if (code)
        ERR_error_string_n(code, detail, sizeof detail);
    ERR_clear_error();
    throw std::runtime_error("TLS identity: " + what + (code ? std::string(": ") + detail : std::string()));
}

Key makeKey()
{
    Key key(EVP_EC_gen("P-256"));
    if (!key)
        fail("EC key");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    if (!extension)
        fail("extension " + value);
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

Certificate makeCertificate(EVP_PKEY* subjectKey, const std::string& commonName, long validSeconds)
{
    Certificate certificate(X509_new());
    if (!certificate)
        fail("certificate");
    X509_set_version(certificate.get(), 2);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> serial(BN_new(), BN_free);
    if (!serial || BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate.get())))
        fail("serial number");
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -24 * 3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), validSeconds);
    X509_set_pubkey(certificate.get(), subjectKey);
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Ostrel tests"), -1, -1,
                               0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1,
                               -1, 0);
    return certificate;
}

std::string certificatePem(X509* certificate)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_X509(bio.get(), certificate) != 1)
        fail("write certificate");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

std::string privateKeyPem(EVP_PKEY* key)
{
    Bio bio(BIO_new(BIO_s_mem()));
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        fail("write key");
    char* data = nullptr;
    long size = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<size_t>(size));
}

// Reuses a CA that an earlier run left in the state folder; false when there is none, or it does not load, or it
// has expired.
bool loadCa(const std::string& certificatePath, const std::string& keyPath, Certificate& certificate, Key& key)
{
    if (!fileExists(certificatePath) || !fileExists(keyPath))
        return false;
    std::string certificateText = readWholeFile(certificatePath);
    std::string keyText = readWholeFile(keyPath);
    Bio certificateBio(BIO_new_mem_buf(certificateText.data(), static_cast<int>(certificateText.size())));
    Bio keyBio(BIO_new_mem_buf(keyText.data(), static_cast<int>(keyText.size())));
    certificate.reset(PEM_read_bio_X509(certificateBio.get(), nullptr, nullptr, nullptr));
    key.reset(PEM_read_bio_PrivateKey(keyBio.get(), nullptr, nullptr, nullptr));
    ERR_clear_error();
    if (!certificate || !key || X509_check_private_key(certificate.get(), key.get()) != 1 ||
        X509_cmp_current_time(X509_get0_notAfter(certificate.get())) <= 0) {
        ERR_clear_error();
        certificate.reset();
        key.reset();
        return false;
    }
    return true;
}

} // namespace

void TlsIdentity::ContextDeleter::operator()(SSL_CTX* context) const
{
    SSL_CTX_free(context);
}

TlsIdentity::TlsIdentity(TlsIdentity&&) noexcept = default;
TlsIdentity& TlsIdentity::operator=(TlsIdentity&&) noexcept = default;
TlsIdentity::~TlsIdentity() = default;

TlsIdentity TlsIdentity::create(const std::string& stateDir, const std::vector<std::string>& dnsNames,
                                const std::vector<std::string>& ipAddresses)
{
    const std::string caPath = stateDir + "/ca.pem";
    const std::string caKeyPath = stateDir + "/ca-key.pem";
    Certificate ca;
    Key caKey;
    if (!loadCa(caPath, caKeyPath, ca, caKey)) {
        caKey = makeKey();
        ca = makeCertificate(caKey.get(), "Ostrel test CA", 10L * 365 * 24 * 3600);
        X509_set_issuer_name(ca.get(), X509_get_subject_name(ca.get()));
        addExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
        addExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
        addExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
        addExtension(ca.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
        if (!X509_sign(ca.get(), caKey.get(), EVP_sha256()))
            fail("sign CA");
        writeFileAtomically(caKeyPath, privateKeyPem(caKey.get()), 0600);
        writeFileAtomically(caPath, certificatePem(ca.get()));
    }

    Key serverKey = makeKey();
    Certificate server =
        makeCertificate(serverKey.get(), dnsNames.empty() ? "localhost" : dnsNames.front(), 365L * 24 * 3600);
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    std::string alternativeNames;
    for (const auto& name : dnsNames)
        alternativeNames += (alternativeNames.empty() ? "DNS:" : ",DNS:") + name;
    for (const auto& address : ipAddresses)
        alternativeNames += (alternativeNames.empty() ? "IP:" : ",IP:") + address;
    addExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    addExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
    addExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid:always");
    if (!alternativeNames.empty())
        addExtension(server.get(), ca.get(), NID_subject_alt_name, alternativeNames);
    if (!X509_sign(server.get(), caKey.get(), EVP_sha256()))
        fail("sign server certificate");
    writeFileAtomically(stateDir + "/server-key.pem", privateKeyPem(serverKey.get()), 0600);
    writeFileAtomically(stateDir + "/server.pem", certificatePem(server.get()));

    TlsIdentity identity;
    identity.caFile_ = caPath;
    identity.context_.reset(SSL_CTX_new(TLS_server_method()));
    SSL_CTX* context = identity.context_.get();
    if (!context)
        fail("server context");
    SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    if (SSL_CTX_use_certificate(context, server.get()) != 1 || SSL_CTX_use_PrivateKey(context, serverKey.get()) != 1 ||
        SSL_CTX_check_private_key(context) != 1)
        fail("load server certificate");
    return identity;
}

} // namespace emulator
