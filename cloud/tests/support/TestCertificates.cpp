#include "cloud/tests/support/TestCertificates.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace orbenta::cloud_test {

struct TTestCertificates::TPair {
    ~TPair()
    {
        X509_free(Certificate);
        EVP_PKEY_free(Key);
    }
    X509* Certificate = nullptr;
    EVP_PKEY* Key = nullptr;
};

namespace {

void CertificateCheck(bool Ok, const char* Step)
{
    if (!Ok) throw std::runtime_error(std::string("making a test certificate failed at ") + Step);
}

void AddCertificateExtension(X509* Certificate, X509* Issuer, int Nid, const char* Value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, Issuer, Certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, Nid, Value);
    CertificateCheck(extension != nullptr, "an extension");
    X509_add_ext(Certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

// A new P-256 key and a certificate valid from an hour ago for two days. Without an issuer the
// certificate signs itself as a CA; with one, it is a server certificate for the names in AltNames.
void MakeCertificatePair(TTestCertificates::TPair& Pair, const char* CommonName, const TTestCertificates::TPair* Issuer,
                         const char* AltNames, long Serial)
{
    Pair.Key = EVP_EC_gen("P-256");
    CertificateCheck(Pair.Key != nullptr, "the key");
    Pair.Certificate = X509_new();
    X509* cert = Pair.Certificate;
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), Serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 2L * 24 * 3600);
    X509_set_pubkey(cert, Pair.Key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(CommonName), -1, -1,
                               0);
    X509* issuerCert = Issuer != nullptr ? Issuer->Certificate : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));
    if (Issuer == nullptr) {
        AddCertificateExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        AddCertificateExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
        AddCertificateExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    } else {
        AddCertificateExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        AddCertificateExtension(cert, issuerCert, NID_ext_key_usage, "serverAuth");
        AddCertificateExtension(cert, issuerCert, NID_subject_alt_name, AltNames);
        AddCertificateExtension(cert, issuerCert, NID_authority_key_identifier, "keyid");
    }
    CertificateCheck(X509_sign(cert, Issuer != nullptr ? Issuer->Key : Pair.Key, EVP_sha256()) > 0, "signing");
}

}  // namespace

TTestCertificates::TTestCertificates()
    : ca_(std::make_unique<TPair>()),
      otherCa_(std::make_unique<TPair>()),
      trusted_(std::make_unique<TPair>()),
      otherHost_(std::make_unique<TPair>()),
      unknownCa_(std::make_unique<TPair>())
{
    const char* local = "IP:127.0.0.1,DNS:localhost";
    MakeCertificatePair(*ca_, "Orbenta Test CA", nullptr, nullptr, 1);
    MakeCertificatePair(*otherCa_, "Untrusted Test CA", nullptr, nullptr, 2);
    MakeCertificatePair(*trusted_, "localhost", ca_.get(), local, 3);
    MakeCertificatePair(*otherHost_, "elsewhere.invalid", ca_.get(), "DNS:elsewhere.invalid", 4);
    MakeCertificatePair(*unknownCa_, "localhost", otherCa_.get(), local, 5);

    caFile_ = folder_.PathOf("ca.pem");
    FILE* file = std::fopen(caFile_.c_str(), "w");
    CertificateCheck(file != nullptr, "the CA file");
    const bool written = PEM_write_X509(file, ca_->Certificate) == 1;
    CertificateCheck(std::fclose(file) == 0 && written, "writing the CA file");
}

TTestCertificates::~TTestCertificates() = default;

X509* TTestCertificates::Certificate(TServerCertificate Which) const
{
    switch (Which) {
    case TServerCertificate::Trusted: return trusted_->Certificate;
    case TServerCertificate::OtherHostName: return otherHost_->Certificate;
    case TServerCertificate::UnknownCa: return unknownCa_->Certificate;
    }
    return nullptr;
}

EVP_PKEY* TTestCertificates::Key(TServerCertificate Which) const
{
    switch (Which) {
    case TServerCertificate::Trusted: return trusted_->Key;
    case TServerCertificate::OtherHostName: return otherHost_->Key;
    case TServerCertificate::UnknownCa: return unknownCa_->Key;
    }
    return nullptr;
}

}  // namespace orbenta::cloud_test
