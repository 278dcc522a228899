/*
 * Builds a P-256 key and an X.509 certificate signed with it, then writes both as PEM. The
 * certificate must be filled in completely before it is signed, as the signature covers its
 * contents. Each checked failure returns through one lambda that adds OpenSSL's queued errors to
 * the reason.
 */
#include "TlsCertificate.h"

#include "TdsTls.h"

#include <QFile>
#include <functional>
#include <memory>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace quortest {

namespace {

// Takes the free function as a template argument, so the owning pointers below store no deleter
// and release on every return path.
template <class T, void (*Free)(T *)>
struct Freer {
    void operator()(T *p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Freer<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Freer<X509, X509_free>>;
using Ext = std::unique_ptr<X509_EXTENSION, Freer<X509_EXTENSION, X509_EXTENSION_free>>;

bool writePem(const QString &file, const std::function<int(BIO *)> &write)
{
    BIO *out = BIO_new_file(QFile::encodeName(file).constData(), "w");
    if (!out)
        return false;
    const bool ok = write(out) == 1;
    BIO_free(out);
    return ok;
}

bool addExtension(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject here, as it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    const Ext ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    return ext && X509_add_ext(cert, ext.get(), -1) == 1;
}

} // namespace

bool makeSelfSignedCertificate(const QString &certificateFile, const QString &keyFile, QString *error)
{
    // Errors left in this thread's queue by earlier calls would otherwise end up in the reason.
    ERR_clear_error();
    auto fail = [&](const char *what) {
        if (error)
            *error = QString::fromLatin1(what) + QStringLiteral(": ") + tds::queuedErrors();
        return false;
    };
    const Key key(EVP_EC_gen("P-256"));
    if (!key)
        return fail("no key");
    const Cert cert(X509_new());
    // The field counts from zero, so 2 means version 3, which extensions require.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from an hour ago for a day, so that no clock skew of the machine matters.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    // Both offsets count from now, so the whole window is 25 hours.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("127.0.0.1"), -1, -1, 0);
    // An issuer equal to the subject marks the certificate as self-issued.
    X509_set_issuer_name(cert.get(), name);
    if (!addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1")
        || !addExtension(cert.get(), NID_basic_constraints, "critical,CA:FALSE"))
        return fail("no extension");
    // X509_sign returns the signature's size, not 1, so success is any positive value.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) <= 0)
        return fail("not signed");
    if (!writePem(certificateFile, [&](BIO *b) { return PEM_write_bio_X509(b, cert.get()); }))
        return fail("certificate not written");
    // Without a cipher the key is written unencrypted, so reading it needs no passphrase. If this
    // write fails, the certificate file already exists.
    if (!writePem(keyFile, [&](BIO *b) { return PEM_write_bio_PrivateKey(b, key.get(), nullptr, nullptr, 0, nullptr, nullptr); }))
        return fail("key not written");
    return true;
}

} // namespace quortest
