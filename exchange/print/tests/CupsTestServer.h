// A private CUPS scheduler for the print tests: its own configuration, spool and log folders in a
// temporary folder, listening on a loopback port, with one PDF queue as the default printer. The
// program reaches it as it reaches any CUPS server, through CUPS_SERVER. Stopped and removed
// with the object.
//
// With root rights the queue is the cups-pdf back end (which runs only as root), writing into the
// folder's "pdf" folder through a configuration of its own (cups-pdf reads it from /etc/cups by
// the queue's device name; removed again). Without them the queue is a raw queue on a file
// device, so the PDF the program sends arrives unchanged.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/tests/ToolRunner.h"

extern char** environ;

namespace orbenta::print_test {

class TCupsTestServer {
public:
    static constexpr const char* QueueName = "OrbentaTestPdf";

    // MarginPt: with cups-pdf, the queue's A4 sheet keeps that many points unprintable on every
    // side (a copy of its PPD says so), so that the printable area starts inside the sheet.
    explicit TCupsTestServer(int MarginPt = 0)
    {
        namespace fs = std::filesystem;
        char pattern[] = "/tmp/orbenta-cups.XXXXXX";
        if (::mkdtemp(pattern) == nullptr) return;
        root_ = pattern;
        // The filters run as the scheduler's user: they pass through the folder and write its tmp.
        ::chmod(root_.c_str(), 0755);
        for (const char* sub : {"etc", "spool", "cache", "state", "log", "pdf", "pdfspool", "tmp"})
            fs::create_directories(root_ + "/" + sub);
        ::chmod((root_ + "/tmp").c_str(), 01777);
        ::chmod((root_ + "/pdf").c_str(), 0777);
        port_ = FreeLoopbackPort();
        std::ofstream(root_ + "/etc/cupsd.conf")
            << "Listen 127.0.0.1:" << port_ << "\n"
            << "LogLevel info\nWebInterface No\nBrowsing No\nDefaultAuthType None\nPreserveJobFiles Yes\n"
            << "<Location />\n  Order allow,deny\n  Allow from 127.0.0.1\n</Location>\n"
            << "<Location /admin>\n  Order allow,deny\n  Allow from 127.0.0.1\n</Location>\n"
            << "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
        std::ofstream files(root_ + "/etc/cups-files.conf");
        files << "ServerRoot " << root_ << "/etc\nRequestRoot " << root_ << "/spool\nTempDir " << root_
              << "/tmp\nCacheDir " << root_ << "/cache\nStateDir " << root_ << "/state\nErrorLog " << root_
              << "/log/error_log\nAccessLog " << root_ << "/log/access_log\nPageLog " << root_
              << "/log/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nFileDevice Yes\n";
        if (::geteuid() == 0) files << "SystemGroup root\n";
        files.close();

        server_ = "127.0.0.1:" + std::to_string(port_);
        ::setenv("CUPS_SERVER", server_.c_str(), 1);
        const std::string conf = root_ + "/etc/cupsd.conf", filesConf = root_ + "/etc/cups-files.conf";
        const char* argv[] = {"/usr/sbin/cupsd", "-f", "-c", conf.c_str(), "-s", filesConf.c_str(), nullptr};
        if (::posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            pid_ = 0;
            error_ = "cupsd could not be started";
            return;
        }
        if (!WaitFor([&] { return Tool({"lpstat", "-r"}).find("is running") != std::string::npos; })) {
            error_ = "cupsd did not answer on " + server_ + ": " + ErrorLog();
            return;
        }
        std::vector<std::string> add = {"lpadmin", "-p", QueueName, "-E"};
        if (::geteuid() == 0) {
            // cups-pdf finds its configuration by the name after "cups-pdf:/".
            cupsPdfName_ = "orbenta" + std::to_string(::getpid()) + std::to_string(port_);
            cupsPdfConf_ = "/etc/cups/cups-pdf-" + cupsPdfName_ + ".conf";
            std::ofstream(cupsPdfConf_) << "Out " << root_ << "/pdf\nSpool " << root_ << "/pdfspool\nLog "
                                        << root_ << "/log\nAnonDirName " << root_ << "/pdf\nUserUMask 0022\n"
                                        << "Grp root\nLabel 0\n";
            add.insert(add.end(), {"-v", "cups-pdf:/" + cupsPdfName_, "-P", QueuePpd(MarginPt)});
        } else {
            add.insert(add.end(), {"-v", "file://" + root_ + "/pdf/out.pdf", "-m", "raw"});
        }
        const auto added = testing_support::RunToolCapture(add);
        if (added.ExitCode != 0) {
            error_ = "lpadmin: " + added.Output;
            return;
        }
        testing_support::RunToolCapture({"lpadmin", "-d", QueueName});
        ready_ = true;
    }

    ~TCupsTestServer()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (!cupsPdfConf_.empty()) std::filesystem::remove(cupsPdfConf_);
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    TCupsTestServer(const TCupsTestServer&) = delete;
    TCupsTestServer& operator=(const TCupsTestServer&) = delete;

    bool Ready() const { return ready_; }
    const std::string& Error() const { return error_; }
    bool CupsPdf() const { return !cupsPdfName_.empty(); }

    // One finished job: the document as the program sent it (kept in the spool) and the PDF
    // the queue made of it.
    struct TJob {
        std::string Sent;
        std::string Output;
    };
    // The next finished job (waits until the queue is empty and its PDF is there); empty paths on
    // time-out.
    TJob NextJob(std::chrono::seconds Timeout = std::chrono::seconds(60))
    {
        namespace fs = std::filesystem;
        std::string found;
        WaitFor(
            [&] {
                if (!Tool({"lpstat", "-o", QueueName}).empty()) return false;
                for (const auto& entry : fs::directory_iterator(root_ + "/pdf")) {
                    const std::string path = entry.path().string();
                    if (entry.path().extension() != ".pdf" || seen_.count(path) != 0) continue;
                    if (fs::file_size(path) == 0) continue;
                    found = path;
                    return true;
                }
                return false;
            },
            Timeout);
        TJob job;
        if (found.empty()) return job;
        ++jobs_;
        // A raw queue's file device writes the same name again: keep a copy apart.
        job.Output = root_ + "/job" + std::to_string(jobs_) + ".pdf";
        fs::copy_file(found, job.Output);
        if (CupsPdf())
            seen_.insert(found);
        else
            fs::remove(found);
        char spooled[32];
        std::snprintf(spooled, sizeof spooled, "/spool/d%05d-001", jobs_);
        job.Sent = root_ + spooled;
        return job;
    }
    // The jobs the scheduler has finished, one line each.
    std::string CompletedJobs() { return Tool({"lpstat", "-W", "completed", "-o", QueueName}); }
    // The queue refuses every new job (as a queue an administrator has stopped taking jobs), or
    // takes them again; true when the scheduler did so.
    bool RefuseJobs(bool Refuse)
    {
        const std::vector<std::string> command = {Refuse ? "cupsreject" : "cupsaccept", QueueName};
        return testing_support::RunToolCapture(command).ExitCode == 0;
    }
    std::string ErrorLog() const
    {
        std::ifstream in(root_ + "/log/error_log");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    // The cups-pdf PPD, or a copy of it whose A4 sheet has the margins.
    std::string QueuePpd(int MarginPt)
    {
        const std::string stock = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
        if (MarginPt <= 0) return stock;
        std::ifstream in(stock);
        std::string ppd((std::istreambuf_iterator<char>(in)), {});
        const std::string area = "*ImageableArea A4/A4: \"0 0 595 842\"";
        const size_t at = ppd.find(area);
        if (at == std::string::npos) return stock;
        const std::string m = std::to_string(MarginPt);
        ppd.replace(at, area.size(),
                    "*ImageableArea A4/A4: \"" + m + " " + m + " " + std::to_string(595 - MarginPt) + " " +
                        std::to_string(842 - MarginPt) + "\"");
        const std::string copy = root_ + "/margins.ppd";
        std::ofstream(copy) << ppd;
        return copy;
    }
    static int FreeLoopbackPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
        return port;
    }
    static std::string Tool(const std::vector<std::string>& Args)
    {
        return testing_support::RunToolCapture(Args).Output;
    }
    template <class F>
    static bool WaitFor(F Done, std::chrono::seconds Timeout = std::chrono::seconds(20))
    {
        const auto end = std::chrono::steady_clock::now() + Timeout;
        while (!Done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    std::string root_;
    std::string server_;
    std::string cupsPdfName_;
    std::string cupsPdfConf_;
    std::string error_;
    std::set<std::string> seen_;
    int port_ = 0;
    int jobs_ = 0;
    pid_t pid_ = 0;
    bool ready_ = false;
};

}  // namespace orbenta::print_test
