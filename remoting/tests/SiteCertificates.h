// A site's certificates for tests and benchmarks, made by the openssl tool in a private folder that
// goes with the object: a site CA with a server certificate for 127.0.0.1 and localhost, another
// CA that signed nothing of the site, and the site's secret (a file of mode 0600).
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/tests/ChildProcess.h"

namespace orbenta::remoting_test {

class TSiteCertificates {
public:
    static constexpr const char* Secret = "site secret of the practice";

    TSiteCertificates()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "remoting-tls-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        folder_ = pattern;
        Write("server.ext", "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
        const auto request = [&](std::vector<std::string> extra) {
            std::vector<std::string> args{"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
            args.insert(args.end(), extra.begin(), extra.end());
            Openssl(args);
        };
        request({"-x509", "-days", "2", "-subj", "/CN=Site CA", "-keyout", Path("ca.key"), "-out", Path("ca.pem")});
        request({"-x509", "-days", "2", "-subj", "/CN=Other CA", "-keyout", Path("other.key"), "-out", Path("other.pem")});
        request({"-subj", "/CN=localhost", "-keyout", Path("server.key"), "-out", Path("server.csr")});
        Openssl({"x509", "-req", "-days", "2", "-in", Path("server.csr"), "-CA", Path("ca.pem"), "-CAkey", Path("ca.key"),
                 "-CAcreateserial", "-extfile", Path("server.ext"), "-out", Path("server.pem")});
        Write("secret", Secret);
        ::chmod(Path("secret").c_str(), 0600);
    }
    ~TSiteCertificates() { std::filesystem::remove_all(folder_); }
    TSiteCertificates(const TSiteCertificates&) = delete;
    TSiteCertificates& operator=(const TSiteCertificates&) = delete;

    std::string Path(const std::string& name) const { return (folder_ / name).string(); }

private:
    void Write(const std::string& name, const std::string& text) const { std::ofstream(Path(name)) << text; }
    static void Openssl(const std::vector<std::string>& args)
    {
        testing_support::TChildProcess tool("/usr/bin/openssl", args, true);
        while (tool.ReadLine()) {
        }
        if (tool.Wait() != 0) throw std::runtime_error("openssl " + args.front() + " failed");
    }

    std::filesystem::path folder_;
};

}  // namespace orbenta::remoting_test
