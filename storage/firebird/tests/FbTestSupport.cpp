#include "storage/firebird/tests/FbTestSupport.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>

#include "platform/tests/ToolRunner.h"
#include "storage/firebird/FbSchema.h"

namespace orbenta::fbtest {

namespace {

const std::string kIsql = OB_ISQL_FB;

// The template database, made by the first test that needs it and kept in the build tree for
// the next ones (each test runs in a process of its own). Its name carries a hash of the schema
// script, so a changed script gets a new template.
std::string TemplatePath() {
    namespace fs = std::filesystem;
    const fs::path folder = OB_FB_TEMPLATE_DIR;
    const fs::path path =
        folder / ("schema-" + std::to_string(std::hash<std::string_view>{}(fb::FbCreateSchemaScript())) + ".fdb");
    if (fs::exists(path)) return path.string();
    fs::create_directories(folder);
    // Tests running side by side make it once: the others wait on the lock, then find it.
    const int lock = ::open((folder / "template.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // Closed also when the schema fails: the next test of the process would wait on it forever.
    const std::unique_ptr<const int, void (*)(const int*)> unlock(&lock, [](const int* fd) {
        if (*fd >= 0) ::close(*fd);
    });
    if (lock < 0 || ::flock(lock, LOCK_EX) != 0) throw Exception("cannot lock the template folder");
    if (!fs::exists(path)) {
        const fs::path scratch = path.string() + ".new";
        fs::remove(scratch);
        {
            fb::TFbDatabase database;
            database.Params.Database = scratch.string();
            database.Params.User = "SYSDBA";
            // Test databases are scratch: no forced writes, so the tests do not wait on the disk.
            fb::CreateFbDatabaseWithSchema(database, false);
        }
        fs::rename(scratch, path);
    }
    return path.string();
}

std::string IsqlScript(const std::string& databasePath, const std::string& password, const std::string& body) {
    const std::string login = password.empty() ? std::string() : " PASSWORD '" + password + "'";
    return "CONNECT '" + databasePath + "' USER 'SYSDBA'" + login + ";\n" + body + "\n";
}

}  // namespace

TFbTestDatabase::TFbTestDatabase() : folder_("fb") {
    path_ = folder_.PathOf("orbenta.fdb");
    std::filesystem::copy_file(TemplatePath(), path_);
}

fb::TFbConnectParams TFbTestDatabase::Params() const {
    fb::TFbConnectParams params;
    params.Database = path_;
    params.User = "SYSDBA";
    params.LockTimeoutSeconds = 2;
    return params;
}

std::unique_ptr<fb::TFbDatabase> TFbTestDatabase::Connect() const {
    auto database = std::make_unique<fb::TFbDatabase>();
    database->Params = Params();
    database->Connect();
    return database;
}

void CreateEmptyDatabase(const std::string& path) {
    fb::TFbDatabase database;
    database.Params.Database = path;
    database.Params.User = "SYSDBA";
    database.CreateDatabase(8192, false);
}

std::string IsqlExecute(const std::string& databasePath, const std::string& statements, const std::string& password) {
    const auto result = testing_support::RunToolCapture({kIsql, "-q", "-bail"},
                                                        IsqlScript(databasePath, password, statements + "\nCOMMIT;"));
    if (result.ExitCode != 0) throw Exception("isql-fb failed: " + result.Output);
    return result.Output;
}

std::vector<std::string> IsqlRows(const std::string& databasePath, const std::string& select,
                                  const std::string& password) {
    // One value per line ("COLUMN value") with a blank line between rows: unambiguous to read back.
    const std::string output = IsqlExecute(databasePath, "SET LIST ON;\n" + select, password);
    std::vector<std::string> rows;
    std::string row;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) {
            if (!row.empty()) rows.push_back(row);
            row.clear();
            continue;
        }
        const size_t gap = line.find(' ');
        const size_t start = gap == std::string::npos ? std::string::npos : line.find_first_not_of(' ', gap);
        const std::string value = start == std::string::npos ? std::string() : line.substr(start);
        if (!row.empty()) row += "|";
        row += value;
    }
    if (!row.empty()) rows.push_back(row);
    return rows;
}

}  // namespace orbenta::fbtest
