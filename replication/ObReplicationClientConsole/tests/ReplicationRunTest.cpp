// The console replication client against real replication services: each service program runs
// as a user who is not root on an embedded Firebird database of its own (or on a Paradox archive),
// the client program runs the same way with a configuration file, and isql-fb reads every row
// back once the services have closed their databases.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/util/RecordKeys.h"
#include "foundation/tests/ChildProcess.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/PatientValues.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/GlobalMemory.h"
#include "remoting/replication/ImageMaps.h"
#include "remoting/replication/ReplicationClientApi.h"
#include "remoting/tests/SiteCertificates.h"
#include "replication/ObReplicationClientConsole/SystemdTimerUnits.h"
#include "replication/server/ReplicationSrvSettings.h"
#include "storage/firebird/tests/FbTestSupport.h"
#include "storage/paradox/ObParadoxConnection.h"
#include "storage/paradox/ParadoxTemplate.h"
#include "foundation/settings/MemStorage.h"
#include "model/records/DbImage2D.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"

namespace orbenta {
namespace {

using remoting_test::TSiteCertificates;
using testing_support::TChildProcess;
using testing_support::TTempFolder;

const TSiteCertificates& Site()
{
    static const TSiteCertificates site;
    return site;
}

// The user the programs run as when the tests run as root.
constexpr uid_t ProgramUid = 65534;

void ChownTree(const std::string& path)
{
    if (::geteuid() != 0) return;
    ASSERT_EQ(0, ::chown(path.c_str(), ProgramUid, ProgramUid)) << path;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(path))
        ASSERT_EQ(0, ::lchown(entry.path().c_str(), ProgramUid, ProgramUid)) << entry.path();
}

// "/usr/bin/env" with the variables, then the program as ProgramUid when the tests run as root.
std::vector<std::string> Command(const std::vector<std::string>& environment, const std::string& program)
{
    std::vector<std::string> command = environment;
    if (::geteuid() == 0) {
        const std::string id = std::to_string(ProgramUid);
        command.insert(command.end(), {"/usr/bin/setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"});
    }
    command.push_back(program);
    return command;
}

// The bytes of an 8-bit grey DIB whose size and pattern tell it apart, as an isql blob literal.
std::string DibLiteral(int width, int seed)
{
    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(width, 8, 8, size);
    auto* header = static_cast<uint8_t*>(GlobalLock(dib));
    auto* bits = static_cast<uint8_t*>(DibGetBits(header));
    for (int64_t i = 0; i < DibRowBytes(header) * 8; ++i) bits[i] = static_cast<uint8_t>(i * 7 + seed);
    static const char* digits = "0123456789ABCDEF";
    std::string hex = "x'";
    for (size_t i = 0; i < size; ++i) {
        hex += digits[header[i] >> 4];
        hex += digits[header[i] & 15];
    }
    GlobalUnlock(dib);
    GlobalFree(dib);
    return hex + "'";
}

// One replication service with its folders and database: an embedded Firebird database, or with
// Paradox a Paradox archive in its shared folder.
class TService {
public:
    explicit TService(const std::string& common, bool Paradox = false) : common_(common)
    {
        namespace fs = std::filesystem;
        for (const char* file : {"server.pem", "server.key", "secret"})
            fs::copy_file(Site().Path(file), folder_.PathOf(file));
        for (const char* sub : {"lock", "data"}) fs::create_directories(folder_.PathOf(sub));
        TReplicationSrvSettings settings;
        settings.SetPort(0);
        settings.SetAddress("127.0.0.1");
        settings.SetCertificateFile(folder_.PathOf("server.pem"));
        settings.SetKeyFile(folder_.PathOf("server.key"));
        settings.SetSiteSecretFile(folder_.PathOf("secret"));
        settings.SetObServerFolder(folder_.PathOf("shared"));
        settings.Save(InstanceSettingsFolder(folder_.PathOf("state"), "Main"));
        fs::create_directories(folder_.PathOf("shared/Config"));
        if (Paradox) {
            fs::create_directories(Archive());
            WriteParadoxTemplate(Archive());
            std::ofstream(folder_.PathOf("shared/Config/StorageEngine.ini"))
                << "[Dbase]\nDentistDbType=Ob3DbParadox\n[ObDbParadox]\nDbPath=" << Archive() << "\n";
            return;
        }
        std::ofstream(folder_.PathOf("shared/Config/StorageEngine.ini"))
            << "[Dbase]\nDentistDbType=Ob3Firebird\n[FirebirdDb]\nServer=\nUser=SYSDBA\nDbFilename=" << db_.Path() << "\n";
        Execute("insert into CLINIC (CLINICID, CLINICNAME) values (1, 'Main');");
    }
    std::string Archive() const { return folder_.PathOf("shared/archive"); }
    ~TService() { Stop(); }

    void Execute(const std::string& statements) { EXPECT_EQ("", fbtest::IsqlExecute(db_.Path(), statements)); }
    std::vector<std::string> Rows(const std::string& select)
    {
        Stop();
        return fbtest::IsqlRows(db_.Path(), select);
    }

    // Starts the service program; its port once it told the service manager it is ready.
    int Start()
    {
        ChownTree(folder_.Path().string());
        ChownTree(std::filesystem::path(db_.Path()).parent_path().string());
        const std::string notifyPath = folder_.PathOf("notify");
        std::filesystem::remove(notifyPath);
        notify_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        notifyPath.copy(address.sun_path, sizeof address.sun_path - 1);
        ::bind(notify_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ChownTree(folder_.Path().string());
        const std::vector<std::string> command =
            Command({"STATE_DIRECTORY=" + folder_.PathOf("state"), "NOTIFY_SOCKET=" + notifyPath,
                     "FIREBIRD_LOCK=" + folder_.PathOf("lock"), "ORBENTA_COMMON_DATA=" + common_,
                     "XDG_DATA_HOME=" + folder_.PathOf("data")},
                    OB_REPLICATION_SERVER);
        std::vector<std::string> arguments(command.begin(), command.end());
        arguments.insert(arguments.end(), {"--instance", "Main"});
        program_ = std::make_unique<TChildProcess>("/usr/bin/env", arguments, true);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < end) {
            timeval wait{1, 0};
            ::setsockopt(notify_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
            char buffer[4096];
            const ssize_t size = ::recv(notify_, buffer, sizeof buffer, 0);
            if (size <= 0) continue;
            const std::string message(buffer, static_cast<size_t>(size));
            const size_t at = message.find("STATUS=Listening on port ");
            if (at != std::string::npos) return port_ = std::stoi(message.substr(at + 25));
        }
        return 0;
    }
    // Ends the service program at once, as a crash or a power cut would.
    void Kill()
    {
        ::kill(program_->Pid(), SIGKILL);
        program_->Wait();
        program_.reset();
        ::close(notify_);
    }
    void Stop()
    {
        if (!program_) return;
        ::kill(program_->Pid(), SIGTERM);
        std::string output;
        while (auto line = program_->ReadLine(std::chrono::seconds(60))) output += *line + "\n";
        EXPECT_EQ(0, program_->Wait()) << output;
        program_.reset();
        ::close(notify_);
    }
    int Port() const { return port_; }

private:
    std::string common_;
    TTempFolder folder_{"repl-service"};
    fbtest::TFbTestDatabase db_;
    std::unique_ptr<TChildProcess> program_;
    int notify_ = -1;
    int port_ = 0;
};

class ReplicationRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(client_.PathOf("runtime"));
        ::chmod(client_.PathOf("runtime").c_str(), 0700);
        std::filesystem::create_directories(client_.PathOf("common"));
        std::filesystem::copy_file(Site().Path("ca.pem"), client_.PathOf("ca.pem"));
        std::filesystem::copy_file(Site().Path("secret"), client_.PathOf("secret"));
    }

    TService& AddService()
    {
        services_.push_back(std::make_unique<TService>(client_.PathOf("common")));
        return *services_.back();
    }

    // The configuration file: one section per port (0: a port nobody listens on), the servers
    // two-way unless listed in oneWay; general holds [General] keys beside or instead of the
    // defaults here, sections more sections.
    std::string WriteConfig(const std::vector<int>& ports, const std::vector<size_t>& oneWay,
                            const std::map<std::string, std::string>& general = {}, const std::string& sections = "")
    {
        std::map<std::string, std::string> keys{{"DentistIDs", "1"},
                                                {"CaFile", client_.PathOf("ca.pem")},
                                                {"SiteSecretFile", client_.PathOf("secret")},
                                                {"ReadTimeOut", "20000"},
                                                {"WaitForDataTimeOut", "20000"},
                                                {"WaitForReconnectTime", "100"}};
        for (const auto& [key, value] : general) keys[key] = value;
        std::ofstream ini(client_.PathOf("repl.ini"));
        ini << "[General]\nServerList=";
        for (size_t i = 0; i < ports.size(); ++i) ini << (i ? "," : "") << "S" << i;
        ini << "\n";
        for (const auto& [key, value] : keys) ini << key << "=" << value << "\n";
        for (size_t i = 0; i < ports.size(); ++i) {
            ini << "[S" << i << "]\nHost=127.0.0.1\nPort=" << (ports[i] ? ports[i] : ClosedPort()) << "\nDescription=Site"
                << i << "\n";
            if (std::find(oneWay.begin(), oneWay.end(), i) != oneWay.end()) ini << "OneWayReplication=1\n";
        }
        ini << "[Logging]\nMinLogLevel=0\n" << sections;
        return client_.PathOf("repl.ini");
    }
    static int ClosedPort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(fd);
        return ntohs(address.sin_port);
    }

    std::unique_ptr<TChildProcess> StartClient(const std::vector<std::string>& arguments)
    {
        ChownTree(client_.Path().string());
        std::vector<std::string> command =
            Command({"XDG_RUNTIME_DIR=" + client_.PathOf("runtime"), "ORBENTA_COMMON_DATA=" + client_.PathOf("common"),
                     "XDG_DATA_HOME=" + client_.PathOf("data"), "XDG_CONFIG_HOME=" + client_.PathOf("config")},
                    OB_REPLICATION_CLIENT);
        command.insert(command.end(), arguments.begin(), arguments.end());
        return std::make_unique<TChildProcess>("/usr/bin/env", command, true);
    }
    // Runs the client to its end: its exit code; its lines in Output.
    int RunClient(const std::vector<std::string>& arguments)
    {
        std::unique_ptr<TChildProcess> client = StartClient(arguments);
        return Finish(*client);
    }
    int Finish(TChildProcess& client)
    {
        while (auto line = client.ReadLine(std::chrono::seconds(120))) Output.push_back(*line);
        return client.Wait();
    }
    bool Printed(const std::string& text) const
    {
        for (const std::string& line : Output)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }
    std::string PrintedLines() const
    {
        std::string lines;
        for (const std::string& line : Output) lines += line + "\n";
        return lines;
    }

    TTempFolder client_{"repl-client"};
    std::vector<std::unique_ptr<TService>> services_;
    std::vector<std::string> Output;
};

// A connection of the test itself to a service.
std::unique_ptr<TReplicationTcpClient> TestClient(int port)
{
    auto client = std::make_unique<TReplicationTcpClient>("test", 20000, 20000, 20000, 0, 0);
    client->SetHost("127.0.0.1");
    client->SetPort(port);
    client->TcpClient().UseMessageLoop = false;
    TTlsSettings tls;
    tls.CaFile = Site().Path("ca.pem");
    tls.SiteSecret = TSiteCertificates::Secret;
    client->TcpClient().Tls = tls;
    return client;
}

// Patient rows with their change time.
std::string PatientRow(int id, const std::string& link, const std::string& firstName, const std::string& changed)
{
    return "insert into PATIENT (PATIENTID, CLINICID, PATIENTLINK, SRCPATIENTID, FIRST_NAME, LAST_NAME, CHANGEDTIME) "
           "values (" + std::to_string(id) + ", 1, '" + link + "', '" + link + "', '" + firstName + "', 'Replicated', '" +
           changed + "');\n";
}
// An image row; an empty GUID stores none.
std::string ImageRow(int patientId, int number, const std::string& guid, const std::string& changed,
                     const std::string& data, bool deleted = false)
{
    return "insert into IMAGE (PATIENTID, VNUMBER, IMAGEGUID, CHANGEDTIME, CREATEDTIME, IMAGEDATA, IMAGEFMT, "
           "IMAGEDELETED, XMUPERD, YMUPERD) values (" +
           std::to_string(patientId) + ", " + std::to_string(number) + ", " + (guid.empty() ? "null" : "'" + guid + "'") +
           ", '" + changed + "', '" + changed + "', " + data + ", 2, " + (deleted ? "true" : "false") +
           ", 20, 25);\n";
}

// The Paradox backend as the backend registry makes it, on the archive of a service that is not
// running, its session folder in Folder.
std::unique_ptr<TDbConnection> OpenArchive(TObDbConnectionFactoryList& Factories, const std::string& Archive, const std::string& Folder)
{
    auto storage = MakeIntf<TMemStorage>();
    storage->WriteString("ObDbParadox", "DbPath", Archive);
    std::unique_ptr<TDbConnection> connection = CreateDbConnection(Factories, "Ob3DbParadox", *storage);
    auto& paradox = dynamic_cast<TObParadoxConnection&>(*connection);
    paradox.SetPrivateFolderBase(Folder);
    paradox.SetNonInteractive(true);
    paradox.SetActive(true);
    return connection;
}

TEST_F(ReplicationRun, TheNewestCopyOfEveryPatientAndImageReachesEveryServer)
{
    testing_support::ActivateEnglishGlobTexts();
    TService& s0 = AddService();
    TService& s1 = AddService();
    TService& s2 = AddService();
    const std::string d1 = "2024-03-01 10:00:00", d2 = "2024-03-02 10:00:00", d3 = "2024-03-03 10:00:00";
    const std::string wide = DibLiteral(37, 1), narrow = DibLiteral(31, 2), other = DibLiteral(37, 3);
    // P1: d1 on s0, d2 on s1 and s2: s1's copy (the first of the newest) reaches s0; s2 keeps its own.
    // P2: only on s0, with an image: it reaches s1, never the one-way s2.
    // P3: newest on s0, with images in every state.
    s0.Execute(PatientRow(101, "P1", "Old", d1) + PatientRow(102, "P2", "Only", d2) + PatientRow(103, "P3", "Newest", d3) +
               ImageRow(102, 1, "{G-P2}", d1, wide) +
               ImageRow(103, 2, "{G-SAME}", d1, wide) + ImageRow(103, 3, "{G-NEWER}", d2, wide) +
               ImageRow(103, 4, "{G-PROPS}", d2, narrow) + ImageRow(103, 5, "", d1, wide) +
               ImageRow(103, 6, "{G-CRC}", d1, wide) + ImageRow(103, 7, "{G-DEL}", d1, wide, true) +
               ImageRow(103, 8, "{G-MISSING}", d1, narrow));
    for (TService* s : {&s1, &s2})
        s->Execute(PatientRow(101, "P1", s == &s1 ? "New1" : "New2", d2) + PatientRow(103, "P3", "Older", d1) +
                   ImageRow(103, 2, "{G-SAME}", d1, wide) + ImageRow(103, 3, "{G-NEWER}", d1, narrow) +
                   ImageRow(103, 4, "{G-PROPS}", d1, narrow) + ImageRow(103, 6, "{G-CRC}", d1, other) +
                   ImageRow(103, 7, "{G-DEL}", d1, wide));
    // A GUID twice on one server: every image of that GUID is left alone, also where it is missing.
    s1.Execute(ImageRow(103, 9, "{G-DUP}", d1, wide) + ImageRow(103, 10, "{G-DUP}", d1, narrow));

    std::vector<int> ports;
    for (TService* s : {&s0, &s1, &s2}) {
        ports.push_back(s->Start());
        ASSERT_GT(ports.back(), 0);
    }
    const std::string config = WriteConfig(ports, {2});
    EXPECT_EQ(0, RunClient({"/CfgFn=" + config})) << PrintedLines();
    EXPECT_TRUE(Printed("Finished replicating process")) << PrintedLines();
    EXPECT_TRUE(Printed("Clearing deleted images")) << PrintedLines();
    EXPECT_TRUE(Printed("Replication: Duplicate image guid {G-DUP} in patient P3 on Site1 DB")) << PrintedLines();
    EXPECT_TRUE(Printed("Replication: Skipping image P3:v5 because its ImageGuid is not set")) << PrintedLines();
    EXPECT_TRUE(Printed("Image is not marked as changed, but image data is different")) << PrintedLines();
    // That warning, once for each of the other servers, is all the run reports.
    EXPECT_TRUE(Printed("Replication finished with 0 errors and 2 warnings")) << PrintedLines();

    // The servers hand the stored server list on to the main programs.
    {
        IntfPtr<IPersistentValues> servers = TestClient(ports[1])->GetObServerList();
        ASSERT_EQ(3, servers->GetCount());
        for (int32_t i = 0; i < 3; ++i) {
            IntfPtr<IPersistentValues> server = servers->GetValuesAt(i, false);
            EXPECT_EQ("Site" + std::to_string(i), server->GetString("Description", ""));
            EXPECT_EQ(ports[static_cast<size_t>(i)], server->GetInteger("Port", 0));
            EXPECT_EQ("127.0.0.1", server->GetString("Host", ""));
        }
    }

    const std::string patients = "select PATIENTLINK, FIRST_NAME, CHANGEDTIME from PATIENT order by PATIENTLINK;";
    EXPECT_EQ((std::vector<std::string>{"P1|New1|" + d2 + ".0000", "P2|Only|" + d2 + ".0000", "P3|Newest|" + d3 + ".0000"}),
              s0.Rows(patients));
    EXPECT_EQ((std::vector<std::string>{"P1|New1|" + d2 + ".0000", "P2|Only|" + d2 + ".0000", "P3|Newest|" + d3 + ".0000"}),
              s1.Rows(patients));
    // The one-way server: P1 kept (same date), P2 never arrives, P3 updated.
    EXPECT_EQ((std::vector<std::string>{"P1|New2|" + d2 + ".0000", "P3|Newest|" + d3 + ".0000"}), s2.Rows(patients));

    const std::string images =
        "select p.PATIENTLINK, coalesce(i.IMAGEGUID, '-'), i.CHANGEDTIME, octet_length(i.IMAGEDATA), coalesce(i.IMAGEDELETED, false) "
        "from IMAGE i join PATIENT p on p.PATIENTID = i.PATIENTID order by 1, 2, 4;";
    // A literal's bytes: two digits each between "x'" and "'".
    const std::string w = std::to_string((wide.size() - 3) / 2), n = std::to_string((narrow.size() - 3) / 2);
    const auto row = [](const std::string& patient, const std::string& guid, const std::string& date,
                        const std::string& size, bool deleted = false) {
        return patient + "|" + guid + "|" + date + ".0000|" + size + "|" + (deleted ? "<true>" : "<false>");
    };
    const std::vector<std::string> source{
        row("P2", "{G-P2}", d1, w),      row("P3", "-", d1, w),          row("P3", "{G-CRC}", d1, w),
        row("P3", "{G-DEL}", d1, w, true), row("P3", "{G-MISSING}", d1, n), row("P3", "{G-NEWER}", d2, w),
        row("P3", "{G-PROPS}", d2, n),   row("P3", "{G-SAME}", d1, w)};
    EXPECT_EQ(source, s0.Rows(images));
    // s1: P2's image inserted, the deleted one gone, the newer pixels and properties arrived, the
    // missing one inserted; the image without GUID and the duplicates stay as they were.
    EXPECT_EQ((std::vector<std::string>{row("P2", "{G-P2}", d1, w), row("P3", "{G-CRC}", d1, w),
                                        row("P3", "{G-DUP}", d1, n), row("P3", "{G-DUP}", d1, w),
                                        row("P3", "{G-MISSING}", d1, n), row("P3", "{G-NEWER}", d2, w),
                                        row("P3", "{G-PROPS}", d2, n), row("P3", "{G-SAME}", d1, w)}),
              s1.Rows(images));
    EXPECT_EQ((std::vector<std::string>{row("P3", "{G-CRC}", d1, w), row("P3", "{G-MISSING}", d1, n),
                                        row("P3", "{G-NEWER}", d2, w), row("P3", "{G-PROPS}", d2, n),
                                        row("P3", "{G-SAME}", d1, w)}),
              s2.Rows(images));
    // The copy of different pixels with the same date was not made.
    EXPECT_EQ((std::vector<std::string>{"1"}),
              s1.Rows("select count(*) from IMAGE where IMAGEGUID = '{G-CRC}' and IMAGEDATA = " + other + ";"));
}

TEST_F(ReplicationRun, DeletionsReachTheOtherServersButStayListedWhileAServerMissesTheRun)
{
    TService& s0 = AddService();
    TService& s1 = AddService();
    const std::string d1 = "2024-03-01 10:00:00", d2 = "2024-03-02 10:00:00";
    const std::string data = DibLiteral(37, 1);
    s0.Execute(PatientRow(101, "P1", "Newer", d2) + ImageRow(101, 1, "{G-DEL}", d1, data, true) +
               ImageRow(101, 2, "{G-KEEP}", d1, data));
    s1.Execute(PatientRow(101, "P1", "Older", d1) + ImageRow(101, 1, "{G-DEL}", d1, data) +
               ImageRow(101, 2, "{G-KEEP}", d1, data));
    const int first = s0.Start(), second = s1.Start();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // The third server of the list is not there.
    const std::string config = WriteConfig({first, second, 0}, {});
    EXPECT_EQ(0, RunClient({"-CfgFn=" + config})) << PrintedLines();
    EXPECT_TRUE(Printed("Deleting 1 images to \"Site1\"")) << PrintedLines();
    EXPECT_FALSE(Printed("Clearing deleted images")) << PrintedLines();
    EXPECT_TRUE(Printed("Replication finished with 0 errors and 1 warnings")) << PrintedLines();
    EXPECT_EQ((std::vector<std::string>{"{G-KEEP}"}), s1.Rows("select IMAGEGUID from IMAGE;"));
    EXPECT_EQ((std::vector<std::string>{"P1|Newer"}), s1.Rows("select PATIENTLINK, FIRST_NAME from PATIENT;"));
    // The source still lists its deletion for the server that missed the run.
    EXPECT_EQ((std::vector<std::string>{"{G-DEL}|<true>", "{G-KEEP}|<false>"}),
              s0.Rows("select IMAGEGUID, IMAGEDELETED from IMAGE order by 1;"));
}

TEST_F(ReplicationRun, ASecondCopyIsRefusedAndAnInterruptEndsTheRunWithItsSummary)
{
    TService& s0 = AddService();
    TService& s1 = AddService();
    s0.Execute(PatientRow(101, "P9", "Newer", "2024-03-02 10:00:00"));
    s1.Execute(PatientRow(101, "P9", "Older", "2024-03-01 10:00:00"));
    const int first = s0.Start(), second = s1.Start();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // Another replication holds the patient on the first server: the run waits before it tries
    // the patient again.
    std::unique_ptr<TReplicationTcpClient> holder = TestClient(first);
    ASSERT_TRUE(holder->GetReplicatePatientInfo("1", "P9")->GetPatientExists());

    const std::string config = WriteConfig({first, second}, {}, {{"WaitForReconnectTime", "300000"}});
    std::unique_ptr<TChildProcess> running = StartClient({"/CfgFn=" + config});
    bool waiting = false;
    while (auto line = running->ReadLine(std::chrono::seconds(60))) {
        Output.push_back(*line);
        if ((waiting = line->find("Warning with patient  (1-P9), (1/2)") != std::string::npos)) break;
    }
    ASSERT_TRUE(waiting) << PrintedLines();

    std::vector<std::string> running_lines;
    running_lines.swap(Output);
    EXPECT_EQ(1, RunClient({"/CfgFn=" + config})) << PrintedLines();
    EXPECT_EQ((std::vector<std::string>{"Orbenta replication client already running"}), Output);
    Output.swap(running_lines);

    ASSERT_EQ(0, ::kill(running->Pid(), SIGINT));
    EXPECT_EQ(0, Finish(*running)) << PrintedLines();
    EXPECT_TRUE(Printed("Aborting replicating process")) << PrintedLines();
    EXPECT_TRUE(Printed("Replication finished with 0 errors and 1 warnings")) << PrintedLines();
    EXPECT_TRUE(Printed("ObReplicationClientConsole-")) << PrintedLines();
    // The run stopped before the patient was copied.
    EXPECT_EQ((std::vector<std::string>{"Older"}), s1.Rows("select FIRST_NAME from PATIENT;"));
}

// Notes that make a patient's record far larger than any other answer of these runs, so that the
// chaos proxy can pick the call that fetches this patient although the bytes are encrypted.
constexpr long LargeAnswer = 100000;
std::string LargeNotes(const std::string& link)
{
    std::string notes = "cast(lpad('', 30000, 'n') as blob sub_type 1)";
    for (int i = 0; i < 6; ++i) notes += " || lpad('', 30000, 'n')";
    return "update PATIENT set NOTES = " + notes + " where PATIENTLINK = '" + link + "';\n";
}

// The chaos proxy in front of one service, acting on every answer of more than LargeAnswer bytes.
class TChaosProxy {
public:
    TChaosProxy(int target, const std::string& mode)
        : program_(OB_CHAOS_PROXY, {std::to_string(target), mode, std::to_string(LargeAnswer)})
    {
        if (auto line = program_.ReadLine(std::chrono::seconds(30)); line && line->rfind("PORT ", 0) == 0)
            port_ = std::stoi(line->substr(5));
    }
    int Port() const { return port_; }
    // The next thing it did to a connection; empty when it says nothing for a minute.
    std::string NextAction() { return program_.ReadLine(std::chrono::seconds(60)).value_or(""); }
    // What it did to the connections; ends it.
    std::vector<std::string> Actions()
    {
        program_.Kill();
        std::vector<std::string> lines;
        while (auto line = program_.ReadLine()) lines.push_back(*line);
        return lines;
    }

private:
    TChildProcess program_;
    int port_ = 0;
};

// Three patients, newer on the first service; the second one's copy of B2 has the large notes.
void AddChaosPatients(const std::vector<TService*>& services)
{
    const std::string older = "2024-03-01 10:00:00", newer = "2024-03-02 10:00:00";
    for (TService* s : services) {
        const bool source = s == services.front();
        const std::string name = source ? "New" : "Old", date = source ? newer : older;
        s->Execute(PatientRow(101, "A1", name, date) + PatientRow(102, "B2", name, date) + PatientRow(103, "C3", name, date) +
                   (s == services[1] ? LargeNotes("B2") : ""));
    }
}

const std::string PatientNames = "select PATIENTLINK, FIRST_NAME from PATIENT order by 1;";

TEST_F(ReplicationRun, APatientThatTimesOutIsSkippedAndTheNextOneReconnects)
{
    TService& s0 = AddService();
    TService& s1 = AddService();
    AddChaosPatients({&s0, &s1});
    const int first = s0.Start(), second = s1.Start();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    TChaosProxy proxy(second, "stall-answers-over");
    ASSERT_GT(proxy.Port(), 0);
    // The stall lasts until the client gives up, however long that takes.
    const std::string config =
        WriteConfig({first, proxy.Port()}, {}, {{"ReadTimeOut", "3000"}, {"WaitForDataTimeOut", "3000"}});
    EXPECT_EQ(0, RunClient({"/CfgFn=" + config})) << PrintedLines();
    EXPECT_TRUE(Printed("Timeout exception with patient(1-B2), skipping patient: ")) << PrintedLines();
    EXPECT_TRUE(Printed("Replication finished with 1 errors and 0 warnings")) << PrintedLines();
    EXPECT_EQ((std::vector<std::string>{"STALLED"}), proxy.Actions());
    EXPECT_EQ((std::vector<std::string>{"A1|New", "B2|Old", "C3|New"}), s1.Rows(PatientNames));
    EXPECT_EQ((std::vector<std::string>{"A1|New", "B2|New", "C3|New"}), s0.Rows(PatientNames));
}

TEST_F(ReplicationRun, AConnectionClosedOnEveryRetryIsDroppedAndTheOtherServersGoOn)
{
    TService& s0 = AddService();
    TService& s1 = AddService();
    TService& s2 = AddService();
    AddChaosPatients({&s0, &s1, &s2});
    std::vector<int> ports;
    for (TService* s : {&s0, &s1, &s2}) {
        ports.push_back(s->Start());
        ASSERT_GT(ports.back(), 0);
    }
    TChaosProxy proxy(ports[1], "close-answers-over");
    ASSERT_GT(proxy.Port(), 0);
    ports[1] = proxy.Port();
    // The pause is long enough for the service to let go of the patient that the closed
    // connection held.
    const std::string config = WriteConfig(ports, {}, {{"MaxReconnectAttempts", "2"}, {"WaitForReconnectTime", "1500"}});
    EXPECT_EQ(0, RunClient({"/CfgFn=" + config})) << PrintedLines();
    for (const char* line : {"Unexpected connection problem (1/2): ", "Unexpected connection problem (2/2): ",
                             "Unexpected connection problem (3/2): ",
                             "Removed connection for this session from replication list (Site1)",
                             "Replication finished with 0 errors and 4 warnings"})
        EXPECT_TRUE(Printed(line)) << line << "\n" << PrintedLines();
    EXPECT_EQ((std::vector<std::string>{"CLOSED", "CLOSED", "CLOSED"}), proxy.Actions());
    EXPECT_EQ((std::vector<std::string>{"A1|New", "B2|Old", "C3|Old"}), s1.Rows(PatientNames));
    EXPECT_EQ((std::vector<std::string>{"A1|New", "B2|New", "C3|New"}), s2.Rows(PatientNames));
}

// The image IDs of a saved view, unpadded, as a service holds them.
std::vector<std::string> SavedViewImageIds(TReplicationTcpClient& client, const std::string& patient,
                                           const std::string& viewName)
{
    std::vector<std::string> ids;
    IntfPtr<IPersistentValues> views =
        client.GetReplicatePatientInfo("1", patient)->GetPatient()->GetValues("PAT_SAVEDIMAGEVIEWS", false);
    for (int32_t v = 0; v < views->GetCount(); ++v) {
        IntfPtr<IPersistentValues> view = views->GetValuesAt(v, false);
        if (view->GetString("IMGV_NAME", "") != viewName) continue;
        IntfPtr<IPersistentValues> list = view->GetValues("IMGV_IMAGEIDS", false);
        for (int32_t k = 0; k < list->GetCount() && k < 5; ++k) ids.push_back(IdKeyToStr(list->GetStringAt(k, "")));
    }
    return ids;
}

// Each server numbers its images itself: a saved view reaches another server with that server's
// numbers of the same images, also of an image that this run inserted there.
TEST_F(ReplicationRun, SavedViewsReachTheOtherServerWithItsOwnImageNumbers)
{
    TService& s0 = AddService();
    TService& s1 = AddService();
    const std::string older = "2024-03-01 10:00:00", newer = "2024-03-02 10:00:00";
    const std::string data = DibLiteral(37, 1);
    // P0 is the same on both: the run leaves it alone, and the editor below holds it last.
    for (TService* s : {&s0, &s1}) s->Execute(PatientRow(102, "P0", "Same", older));
    s0.Execute(PatientRow(101, "P1", "New", newer) + ImageRow(101, 1, "{G-A}", older, data) +
               ImageRow(101, 2, "{G-B}", older, data) + ImageRow(101, 3, "{G-C}", older, data) +
               ImageRow(101, 4, "", older, data));
    s1.Execute(PatientRow(101, "P1", "Old", older) + ImageRow(101, 5, "{G-B}", older, data) +
               ImageRow(101, 6, "{G-A}", older, data));
    const int first = s0.Start(), second = s1.Start();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    {
        // The view on the first server: its images 1, 2 and 3, an empty pane, its image without GUID.
        std::unique_ptr<TReplicationTcpClient> editor = TestClient(first);
        auto patient = pv::TPatient::CreateFrom<pv::TPatient>(
            editor->GetReplicatePatientInfo("1", "P1")->GetPatient().get(), false, true);
        IntfPtr<IPersistentValues> view = patient->GetSavedImageViews()->AddValuesItem();
        view->SetString("IMGV_NAME", "Bitewings");
        view->SetInteger("IMGV_SPLITTYPE", 2);
        IntfPtr<IPersistentValues> ids = view->GetValues("IMGV_IMAGEIDS", true);
        for (const char* id : {"v1", "v2", "v3", "", "v4"}) ids->AddStringItem(PadIdKey20(id));
        editor->UpdatePatientForReplication(*patient);
        ASSERT_EQ((std::vector<std::string>{"v1", "v2", "v3", "", "v4"}), SavedViewImageIds(*editor, "P1", "Bitewings"));
        // The service lets go of P1 now, not when it notices the closed connection.
        ASSERT_TRUE(editor->GetReplicatePatientInfo("1", "P0")->GetPatientExists());
    }
    EXPECT_EQ(0, RunClient({"/CfgFn=" + WriteConfig({first, second}, {})})) << PrintedLines();
    EXPECT_TRUE(Printed("Inserting image")) << PrintedLines();
    EXPECT_TRUE(Printed("Replication finished without errors")) << PrintedLines();
    const std::vector<std::string> secondIds = SavedViewImageIds(*TestClient(second), "P1", "Bitewings");
    const std::vector<std::string> inserted = s1.Rows("select VNUMBER from IMAGE where IMAGEGUID = '{G-C}';");
    ASSERT_EQ(1u, inserted.size());
    // The image without GUID has no counterpart there: its pane stays, empty.
    EXPECT_EQ((std::vector<std::string>{"v6", "v5", "v" + inserted[0], "", ""}), secondIds);
    EXPECT_EQ((std::vector<std::string>{"P0|Same", "P1|New"}), s1.Rows(PatientNames));
}

// The patient filters act on changed patients only, and not at all with scan-all.
TEST_F(ReplicationRun, PatientFiltersChooseWhichChangedPatientsAreReplicated)
{
    struct TCase {
        std::string name;
        std::string clinicSection;
        bool scanAll;
        std::vector<std::string> second;  // the second server's patients afterwards
    };
    const std::vector<TCase> cases{
        {"excluded, compared without case", "ExcludedPatients=b2", false, {"A1|New", "B2|Old", "C3|New", "D4|Same"}},
        {"included", "IncludedPatients=B2,C3", false, {"A1|Old", "B2|New", "C3|New", "D4|Same"}},
        {"included and excluded", "IncludedPatients=B2\nExcludedPatients=B2", false,
         {"A1|Old", "B2|Old", "C3|Old", "D4|Same"}},
        // An unchanged patient stays unchanged, listed or not.
        {"included unchanged", "IncludedPatients=D4", false, {"A1|Old", "B2|Old", "C3|Old", "D4|Same"}},
        {"scan-all", "IncludedPatients=A1\nExcludedPatients=B2", true, {"A1|New", "B2|New", "C3|New", "D4|Same"}},
    };
    const std::string older = "2024-03-01 10:00:00", newer = "2024-03-02 10:00:00";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TService s0(client_.PathOf("common")), s1(client_.PathOf("common"));
        for (TService* s : {&s0, &s1}) {
            const bool source = s == &s0;
            const std::string name = source ? "New" : "Old", date = source ? newer : older;
            s->Execute(PatientRow(101, "A1", name, date) + PatientRow(102, "B2", name, date) +
                       PatientRow(103, "C3", name, date) + PatientRow(104, "D4", "Same", older));
        }
        const int first = s0.Start(), second = s1.Start();
        ASSERT_GT(first, 0);
        ASSERT_GT(second, 0);
        Output.clear();
        const std::string config = WriteConfig({first, second}, {}, {{"OnlyScanImagesOfChangedPatients", c.scanAll ? "0" : "1"}},
                                               "[Dentist_1]\n" + c.clinicSection + "\n");
        EXPECT_EQ(0, RunClient({"/CfgFn=" + config})) << PrintedLines();
        EXPECT_EQ(c.second, s1.Rows(PatientNames)) << PrintedLines();
    }
    EXPECT_TRUE(Printed("Included patient: 1:A1")) << PrintedLines();
    EXPECT_TRUE(Printed("Excluded patient: 1:B2")) << PrintedLines();
}

// Every failed deletion is an error of the run; at MaxErrorCount the run stops between patients.
TEST_F(ReplicationRun, TheRunIsAbortedWhenTheErrorsReachMaxErrorCount)
{
    TService& s0 = AddService();
    TService& s1 = AddService();
    const std::string older = "2024-03-01 10:00:00", newer = "2024-03-02 10:00:00";
    const std::string data = DibLiteral(37, 1);
    // Each patient's image was deleted on the first server; the second keeps its images.
    for (TService* s : {&s0, &s1}) {
        const bool source = s == &s0;
        const std::string name = source ? "New" : "Old", date = source ? newer : older;
        std::string rows;
        int id = 101;
        for (const char* link : {"A1", "B2", "C3"}) {
            rows += PatientRow(id, link, name, date) +
                    ImageRow(id, 1, std::string("{G-") + link + "}", older, data, source);
            ++id;
        }
        s->Execute(rows);
    }
    s1.Execute("create exception KEEP_IMAGES 'Images are kept here';\n"
               "set term ^ ;\n"
               "create trigger IMAGE_KEEP for IMAGE before delete as begin exception KEEP_IMAGES; end^\n"
               "set term ; ^\n");
    const int first = s0.Start(), second = s1.Start();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(0, RunClient({"/CfgFn=" + WriteConfig({first, second}, {}, {{"MaxErrorCount", "2"}})})) << PrintedLines();
    for (const char* line : {"Site1: Patient 'A1': Exception deleting images", "Site1: Patient 'B2': Exception deleting images",
                             "Aborting replication because maximum number of errors (2) reached",
                             "Aborting replicating process",
                             // The abort is an error of its own; it ends the run normally.
                             "Replication finished with 3 errors and 0 warnings"})
        EXPECT_TRUE(Printed(line)) << line << "\n" << PrintedLines();
    EXPECT_FALSE(Printed("Start replicating patient 1-C3")) << PrintedLines();
    EXPECT_FALSE(Printed("Finished replicating process")) << PrintedLines();
    // A patient whose deletions failed keeps its older copy; the third one was not reached.
    EXPECT_EQ((std::vector<std::string>{"A1|Old", "B2|Old", "C3|Old"}), s1.Rows(PatientNames));
    EXPECT_EQ((std::vector<std::string>{"{G-A1}", "{G-B2}", "{G-C3}"}), s1.Rows("select IMAGEGUID from IMAGE order by 1;"));
}

TEST_F(ReplicationRun, FatalErrorsEndWithExitCodeOne)
{
    std::ofstream(client_.PathOf("none.ini")) << "[General]\nServerList=A\n[A]\nHost=127.0.0.1\n";
    struct TCase {
        std::vector<std::string> arguments;
        std::string line;
    };
    const std::vector<TCase> cases{
        {{"/CfgFn=" + client_.PathOf("none.ini")}, "Exception: No dentist(s) selected for replication"},
        {{"/CfgFn=" + client_.PathOf("missing.ini")}, "Configuration filename does not exist: " + client_.PathOf("missing.ini")},
        {{"/Profile=\" \""}, "Profile name cannnot be empty"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.line);
        Output.clear();
        EXPECT_EQ(1, RunClient(c.arguments)) << PrintedLines();
        EXPECT_TRUE(Printed(c.line)) << PrintedLines();
    }
    // One server only: the run cannot compare anything.
    const std::string config = WriteConfig({ClosedPort()}, {});
    Output.clear();
    EXPECT_EQ(1, RunClient({"/CfgFn=" + config})) << PrintedLines();
    EXPECT_TRUE(Printed("Exception: Minumum 2 Orbenta servers should be registered")) << PrintedLines();
    EXPECT_TRUE(Printed("Replication finished with fatal errors")) << PrintedLines();
    // Two servers of which none answers.
    Output.clear();
    EXPECT_EQ(1, RunClient({"/CfgFn=" + WriteConfig({0, 0}, {})})) << PrintedLines();
    EXPECT_TRUE(Printed("Exception: Less then 2 servers could be connected")) << PrintedLines();
}

// The configuration names the servers the client trusts and the site secret it proves itself
// with: a configuration or secret another user may change is refused before any server is asked,
// whether it is open to its group or all or belongs to another user.
TEST_F(ReplicationRun, SettingsAndSecretsOthersMayChangeAreRefused)
{
    TTempFolder other{"repl-client-other"};
    ASSERT_EQ(0, ::chmod(other.Path().c_str(), 0755));
    const std::string othersSecret = other.PathOf("secret");
    std::filesystem::copy_file(Site().Path("secret"), othersSecret);
    ASSERT_EQ(0, ::chmod(othersSecret.c_str(), 0644));
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(0, ::chown(othersSecret.c_str(), 61402, 61402));
    }
    struct TCase {
        std::string file;  // made open as mode says
        mode_t mode;
        std::string secretFile;
        std::string line;
    };
    const std::vector<TCase> cases{
        {"repl.ini", 0664, "", "The configuration file " + client_.PathOf("repl.ini") + " may be changed by other users"},
        {"repl.ini", 0646, "", "may be changed by other users"},
        {"secret", 0660, "", "Cannot read the site secret file " + client_.PathOf("secret") + ": other users may change it"},
        {"secret", 0602, "", "other users may change it"},
        {"", 0, othersSecret, asRoot ? "other users may change it" : "Minumum"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.mode) + " " + c.secretFile);
        std::map<std::string, std::string> general;
        if (!c.secretFile.empty()) general["SiteSecretFile"] = c.secretFile;
        const std::string config = WriteConfig({0, 0}, {}, general);
        for (const char* file : {"repl.ini", "secret"}) ASSERT_EQ(0, ::chmod(client_.PathOf(file).c_str(), 0600));
        if (!c.file.empty()) {
            ASSERT_EQ(0, ::chmod(client_.PathOf(c.file).c_str(), c.mode));
        }
        Output.clear();
        EXPECT_EQ(1, RunClient({"/CfgFn=" + config})) << PrintedLines();
        EXPECT_TRUE(Printed(c.line)) << PrintedLines();
        EXPECT_FALSE(Printed("Less then 2 servers could be connected")) << PrintedLines();
    }
    // Kept to its user, the same files do: the run goes on to the servers.
    ::chmod(client_.PathOf("repl.ini").c_str(), 0600);
    Output.clear();
    EXPECT_EQ(1, RunClient({"/CfgFn=" + WriteConfig({0, 0}, {})})) << PrintedLines();
    EXPECT_TRUE(Printed("Less then 2 servers could be connected")) << PrintedLines();
}

TEST_F(ReplicationRun, InstallWritesATimerAndServiceTheManagerAccepts)
{
    std::ofstream(client_.PathOf("repl.ini")) << "[General]\n";
    EXPECT_EQ(0, RunClient({"/Profile=Night", "/CfgFn=" + client_.PathOf("repl.ini"), "/Install"})) << PrintedLines();
    const std::string units = client_.PathOf("config/systemd/user");
    const std::string service = testing_support::ReadWholeFile(units + "/orbenta-replication-client.service");
    EXPECT_NE(std::string::npos, service.find(std::string("ExecStart=\"") + OB_REPLICATION_CLIENT + "\" \"/Profile=Night\" \"/CfgFn=" +
                                              client_.PathOf("repl.ini") + "\"\n"))
        << service;
    for (const char* unit : {"orbenta-replication-client.timer", "orbenta-replication-client.service"}) {
        SCOPED_TRACE(unit);
        TChildProcess verify("/usr/bin/systemd-analyze", {"verify", units + "/" + unit}, true);
        std::string remarks;
        while (auto line = verify.ReadLine(std::chrono::seconds(120))) remarks += *line + "\n";
        EXPECT_EQ(0, verify.Wait()) << remarks;
        EXPECT_EQ("", remarks);
    }
    EXPECT_EQ(0, RunClient({"/UnInstall"})) << PrintedLines();
    EXPECT_FALSE(std::filesystem::exists(units + "/orbenta-replication-client.service"));
    EXPECT_FALSE(std::filesystem::exists(units + "/orbenta-replication-client.timer"));
}

// An image as the program stores it (its DIB written by the program itself, as every site
// writes it): 8-bit grey, width x 100 pixels, all of value seed.
std::unique_ptr<TObImageData> ProgramImage(const std::string& link, const std::string& guid, int width, int seed,
                                           TDateTime changed)
{
    TDbImage2D image(GlobalLangManager.get());
    image.SetClinicId(1);
    image.SetPatientId(PadIdKey30(link));
    image.SetImageGuid(guid);
    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(width, 100, 8, size);
    void* header = GlobalLock(dib);
    std::memset(DibGetBits(header), seed, static_cast<size_t>(DibRowBytes(header) * 100));
    GlobalUnlock(dib);
    image.SetBitmap(DbBlobImage, {0, DbBlobImage, dib, static_cast<int32_t>(size), BlobFormatDib});
    std::unique_ptr<TObImageData> data = TDbImage2DMapPv::ImageDataFromDbImage(image);
    data->GetImageMeta().SetChangedTime(changed);
    return data;
}

// What a fault does to the second site's connection while the first run copies to it.
enum class TFault { LostReply, CutMidImage, KilledSite };

class ReplicationRunFaults : public ReplicationRun, public ::testing::WithParamInterface<TFault> {};

// Whatever the fault did, the next run leaves every image exactly once on every site, with the
// same pixels, and the patients with the source's dates.
TEST_P(ReplicationRunFaults, LeaveEveryImageExactlyOnceOnEverySiteAfterTheNextRun)
{
    TService& s0 = AddService();
    TService& s1 = AddService();
    const std::string older = "2024-03-01 10:00:00", newer = "2024-03-02 10:00:00";
    // N1 is new to the second site; N2 is there, older and without its large image; Z9 is the
    // same on both.
    s0.Execute(PatientRow(101, "N1", "New", newer) + PatientRow(102, "N2", "New", newer) +
               PatientRow(103, "Z9", "Same", older));
    s1.Execute(PatientRow(102, "N2", "Old", older) + PatientRow(103, "Z9", "Same", older));
    const int first = s0.Start();
    int second = s1.Start();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    {
        // Each large image's insert is far larger than any other request of the run.
        const TDateTime date = EncodeDateTime(2024, 3, 1, 10, 0, 0, 0);
        std::unique_ptr<TReplicationTcpClient> editor = TestClient(first);
        uint32_t number = 0;
        editor->InsertImageForReplication(*ProgramImage("N1", "{G-N1-LARGE}", 2000, 1, date), number);
        editor->InsertImageForReplication(*ProgramImage("N1", "{G-N1-SMALL}", 40, 2, date), number);
        editor->InsertImageForReplication(*ProgramImage("N2", "{G-N2-LARGE}", 2400, 3, date), number);
        editor->InsertImageForReplication(*ProgramImage("N2", "{G-N2-SMALL}", 40, 4, date), number);
        std::unique_ptr<TReplicationTcpClient> other = TestClient(second);
        other->InsertImageForReplication(*ProgramImage("N2", "{G-N2-SMALL}", 40, 4, date), number);
        // The services let go of N1 and N2 now, not when they notice the closed connections.
        ASSERT_TRUE(editor->GetReplicatePatientInfo("1", "Z9")->GetPatientExists());
        ASSERT_TRUE(other->GetReplicatePatientInfo("1", "Z9")->GetPatientExists());
    }

    const char* mode = GetParam() == TFault::LostReply     ? "drop-answer-after-request-over"
                       : GetParam() == TFault::CutMidImage ? "cut-requests-over"
                                                           : "stall-requests-over";
    {
        TChaosProxy proxy(second, mode);
        ASSERT_GT(proxy.Port(), 0);
        const std::string config =
            WriteConfig({first, proxy.Port()}, {}, {{"MaxReconnectAttempts", "1"}, {"WaitForReconnectTime", "100"}});
        std::unique_ptr<TChildProcess> client = StartClient({"/CfgFn=" + config});
        std::vector<std::string> actions;
        if (GetParam() == TFault::KilledSite) {
            // The site dies while the first large image is on its way to it.
            actions.push_back(proxy.NextAction());
            s1.Kill();
        }
        Finish(*client);
        for (const std::string& action : proxy.Actions()) actions.push_back(action);
        ASSERT_FALSE(actions.empty()) << PrintedLines();
        const std::string expected = GetParam() == TFault::LostReply     ? "DROPPED"
                                     : GetParam() == TFault::CutMidImage ? "CUT"
                                                                         : "STALLED";
        EXPECT_EQ(expected, actions.front()) << PrintedLines();
    }
    if (GetParam() == TFault::KilledSite) {
        second = s1.Start();
        ASSERT_GT(second, 0);
    }
    const std::vector<std::string> firstRun = Output;
    Output.clear();
    EXPECT_EQ(0, RunClient({"/CfgFn=" + WriteConfig({first, second}, {})})) << PrintedLines();
    EXPECT_TRUE(Printed("Finished replicating process")) << PrintedLines();
    EXPECT_TRUE(Printed("Replication finished without errors")) << ::testing::PrintToString(firstRun) << PrintedLines();

    const std::string images = "select IMAGEGUID, count(*), min(hash(IMAGEDATA)), max(hash(IMAGEDATA)), "
                               "min(octet_length(IMAGEDATA)) from IMAGE group by IMAGEGUID order by 1;";
    const std::vector<std::string> source = s0.Rows(images);
    ASSERT_EQ(4u, source.size());
    for (const std::string& row : source) EXPECT_NE(std::string::npos, row.find("|1|")) << row;
    EXPECT_EQ(source, s1.Rows(images));
    const std::string patients = "select PATIENTLINK, FIRST_NAME, CHANGEDTIME from PATIENT order by 1;";
    EXPECT_EQ(s0.Rows(patients), s1.Rows(patients));
}

INSTANTIATE_TEST_SUITE_P(Faults, ReplicationRunFaults,
                         ::testing::Values(TFault::LostReply, TFault::CutMidImage, TFault::KilledSite),
                         [](const auto& info) {
                             switch (info.param) {
                             case TFault::LostReply: return std::string("LostReply");
                             case TFault::CutMidImage: return std::string("CutMidImage");
                             case TFault::KilledSite: return std::string("KilledSite");
                             }
                             return std::string();
                         });

// A write repeated after its answer was lost left two copies of one image on a site: the run
// keeps one, so that the image takes part again; two different images under one GUID stay.
TEST_F(ReplicationRun, CopiesOfOneImageUnderOneGuidAreReducedToOne)
{
    TService& s0 = AddService();
    TService& s1 = AddService();
    const std::string older = "2024-03-01 10:00:00", newer = "2024-03-02 10:00:00";
    const std::string wide = DibLiteral(37, 1), narrow = DibLiteral(31, 2);
    s0.Execute(PatientRow(101, "P1", "New", newer) + ImageRow(101, 1, "{G-TWICE}", newer, wide));
    s1.Execute(PatientRow(101, "P1", "Old", older) + ImageRow(101, 1, "{G-TWICE}", older, narrow) +
               ImageRow(101, 2, "{G-TWICE}", older, narrow));
    const int first = s0.Start(), second = s1.Start();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(0, RunClient({"/CfgFn=" + WriteConfig({first, second}, {})})) << PrintedLines();
    EXPECT_TRUE(Printed("Replication: Removing 1 duplicate copies of image guid {G-TWICE} in patient P1 on Site1 DB"))
        << PrintedLines();
    EXPECT_TRUE(Printed("Replication finished without errors")) << PrintedLines();
    // The copy left took the source's newer image.
    EXPECT_EQ((std::vector<std::string>{"{G-TWICE}|" + newer + ".0000|" + std::to_string((wide.size() - 3) / 2)}),
              s1.Rows("select IMAGEGUID, CHANGEDTIME, octet_length(IMAGEDATA) from IMAGE;"));
}

// Links are matched without case: the run keeps that, and says so in its log and summary.
TEST_F(ReplicationRun, PatientLinksThatDifferOnlyInCaseAreReported)
{
    TService& s0 = AddService();
    TService& s1 = AddService();
    const std::string older = "2024-03-01 10:00:00", newer = "2024-03-02 10:00:00";
    s0.Execute(PatientRow(101, "AB7", "Upper", newer));
    s1.Execute(PatientRow(101, "ab7", "Lower", older));
    const int first = s0.Start(), second = s1.Start();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(0, RunClient({"/CfgFn=" + WriteConfig({first, second}, {})})) << PrintedLines();
    EXPECT_TRUE(Printed("Patient links 'AB7' and 'ab7' differ only in letter case and are replicated as one patient (Site1)"))
        << PrintedLines();
    EXPECT_TRUE(Printed("Replication finished with 0 errors and 1 warnings")) << PrintedLines();
}

// The system's timer (installed by root) starts the client as the client's own account, with a
// home of its own; the service manager accepts the units as they are written.
TEST(ReplicationClientUnits, TheSystemsServiceRunsAsTheClientsOwnAccount)
{
    TTempFolder units{"repl-client-units"};
    InstallReplicationClientUnits(units.Path().string(), "/usr/bin/ObReplicationClientConsole", {"/Profile=Night"},
                                  ReplicationClientServiceUser);
    const std::string service = testing_support::ReadWholeFile(units.PathOf("orbenta-replication-client.service"));
    for (const std::string line : {"User=orbenta-replication-client\n", "Group=orbenta-replication-client\n",
                                   "StateDirectory=orbenta-replication-client\n"})
        EXPECT_NE(std::string::npos, service.find(line)) << service;
    TChildProcess verify("/usr/bin/systemd-analyze", {"verify", units.PathOf("orbenta-replication-client.timer")}, true);
    std::string remarks;
    while (auto line = verify.ReadLine(std::chrono::seconds(120))) remarks += *line + "\n";
    EXPECT_EQ(0, verify.Wait()) << remarks;
    EXPECT_EQ("", remarks);
    // A user's own units run as that user.
    EXPECT_EQ(::geteuid() == 0 ? ReplicationClientServiceUser : "", ReplicationClientUnitUser());
}

// A Paradox site is read like any other: its patient and image reach the Firebird site, and the
// Firebird site's patient and image are written into the archive.
TEST_F(ReplicationRun, APatientAndImageOfAParadoxSiteReachTheOtherSiteAndBack)
{
    testing_support::ActivateEnglishGlobTexts();
    TService& paradox = services_.emplace_back(std::make_unique<TService>(client_.PathOf("common"), true)).operator*();
    TService& firebird = AddService();
    const std::string d1 = "2024-03-01 10:00:00", d2 = "2024-03-02 10:00:00";
    firebird.Execute(PatientRow(201, "F1", "Firebird", d2) + ImageRow(201, 1, "{G-FB}", d1, DibLiteral(29, 4)));
    InstallParadoxBackend();
    TObDbConnectionFactoryList factories("test", GlobalLangManager.get());
    RegisterDbConnectionFactories(factories, dbbParadox);
    size_t dibSize = 0;
    {
        std::unique_ptr<TDbConnection> archive = OpenArchive(factories, paradox.Archive(), client_.PathOf("session"));
        auto insert = archive->GetInterface<IO3DbInsertConnection>();
        TDbClinic clinic;
        clinic.Data()->ClinicName = "Main";
        int32_t clinicId = 0;
        insert->InsertClinic(clinic, true, clinicId);
        ASSERT_EQ(1, clinicId);
        TDbPatient patient;
        patient.Data().DentistID = 1;
        patient.Data().PatientID = "X1";
        patient.Data().PatientSrcID = "X1";
        patient.Data().FirstName = "Paradox";
        patient.Data().LastName = "Replicated";
        patient.PrepareForInsert(false, false);
        patient.Data().ChangedDate = EncodeDate(2024, 3, 2);
        std::string patientId;
        int32_t photoDb = 0;
        insert->InsertPatient(patient, ipoBackendSuppliesID, patientId, photoDb);
        TDbImage2D image(GlobalLangManager.get());
        image.SetClinicId(1);
        image.SetPatientId(patientId);
        image.SetVNumber(1);
        image.SetImageGuid("{G-PDX}");
        image.SetCreatedTime(EncodeDate(2024, 3, 1));
        image.SetChangedTime(EncodeDate(2024, 3, 1));
        size_t thumbSize = 0;
        HGLOBAL dib = DibCreateGrayHandle(33, 8, 8, dibSize);
        HGLOBAL thumb = DibCreateGrayHandle(8, 8, 8, thumbSize);
        image.SetBitmap(DbBlobImage, {0, DbBlobImage, dib, static_cast<int32_t>(dibSize), 2});
        image.SetBitmap(DbBlobThumbnail, {0, DbBlobThumbnail, thumb, static_cast<int32_t>(thumbSize), 0});
        std::string imageId, guid;
        int32_t number = 0;
        insert->InsertImage2D(image, true, 0, imageId, guid, number);
    }

    std::vector<int> ports;
    for (TService* s : {&paradox, &firebird}) {
        ports.push_back(s->Start());
        ASSERT_GT(ports.back(), 0);
    }
    EXPECT_EQ(0, RunClient({"/CfgFn=" + WriteConfig(ports, {})})) << PrintedLines();
    EXPECT_TRUE(Printed("Finished replicating process")) << PrintedLines();
    EXPECT_TRUE(Printed("Replication finished without errors")) << PrintedLines();

    EXPECT_EQ((std::vector<std::string>{"F1|Firebird", "X1|Paradox"}),
              firebird.Rows("select PATIENTLINK, FIRST_NAME from PATIENT order by PATIENTLINK;"));
    EXPECT_EQ((std::vector<std::string>{"X1|{G-PDX}|" + std::to_string(dibSize)}),
              firebird.Rows("select p.PATIENTLINK, i.IMAGEGUID, octet_length(i.IMAGEDATA) from IMAGE i join PATIENT p on "
                            "p.PATIENTID = i.PATIENTID where p.PATIENTLINK = 'X1';"));
    paradox.Stop();
    std::unique_ptr<TDbConnection> archive = OpenArchive(factories, paradox.Archive(), client_.PathOf("session"));
    TDbPatient copied;
    ASSERT_TRUE(archive->GetInterface<IO3DbReadConnection>()->SelectPatient(1, PadIdKey30("F1"), copied, false));
    EXPECT_EQ("Firebird", copied.Data().FirstName);
    IntfPtr<IObDbDataSet> images = archive->GetInterface<IO3DbReadConnection>()->SelectPatientImages2D(1, PadIdKey30("F1"), rmFullRecord);
    ASSERT_FALSE(images->Eof());
    TDbImage2D arrived(GlobalLangManager.get());
    images->ReadCurrent(arrived);
    EXPECT_EQ("{G-FB}", arrived.GetImageGuid());
}

}  // namespace
}  // namespace orbenta
