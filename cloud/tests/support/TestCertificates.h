// Certificates for the tests' HTTPS services, made in process with the OpenSSL library when the
// object is created: a test CA and a server certificate it signs for 127.0.0.1 and localhost, a
// server certificate that the same CA signs for another host name only, and one that a second CA
// (trusted by nobody) signs for 127.0.0.1. The CA certificate is written as a PEM file into a
// private temporary folder that goes with the object, for the clients' CA file setting.
#pragma once

#include <memory>
#include <string>

#include "platform/tests/TestSupport.h"

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

namespace orbenta::cloud_test {

// Which certificate a service presents.
enum class TServerCertificate {
    Trusted,        // signed by the test CA, for 127.0.0.1 and localhost
    OtherHostName,  // signed by the test CA, for "elsewhere.invalid" only
    UnknownCa,      // signed by a CA no client trusts, for 127.0.0.1 and localhost
};

class TTestCertificates {
public:
    // A key and its certificate.
    struct TPair;

    TTestCertificates();
    ~TTestCertificates();
    TTestCertificates(const TTestCertificates&) = delete;
    TTestCertificates& operator=(const TTestCertificates&) = delete;

    // The PEM file of the test CA, the one root a client under test should trust.
    const std::string& CaFile() const { return caFile_; }

    // Not owned: they live as long as this object.
    X509* Certificate(TServerCertificate Which) const;
    EVP_PKEY* Key(TServerCertificate Which) const;

private:
    testing_support::TTempFolder folder_{"https-ca"};
    std::string caFile_;
    std::unique_ptr<TPair> ca_;
    std::unique_ptr<TPair> otherCa_;
    std::unique_ptr<TPair> trusted_;
    std::unique_ptr<TPair> otherHost_;
    std::unique_ptr<TPair> unknownCa_;
};

}  // namespace orbenta::cloud_test
