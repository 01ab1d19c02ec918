// The fixture of the Xdb backend tests: English texts, captured message boxes, a database folder
// of its own per test, the backend installed and registered as a program does, and Python's
// configparser as an independent reader of the record files.
#pragma once

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/storage_api/DbConnection.h"
#include "platform/tests/TestSupport.h"
#include "storage/xdb/ObXdbConnection.h"

extern char** environ;

namespace orbenta::xdbtest {

// The message boxes shown while it lives (their texts), none shown on screen.
class TCapturedMessages {
public:
    TCapturedMessages()
    {
        MessageDlgHook = [this](const std::string& Text, TMsgDlgType, TMsgDlgButtons, int32_t) {
            Texts.push_back(Text);
            return mrOk;
        };
    }
    ~TCapturedMessages() { MessageDlgHook = nullptr; }
    std::vector<std::string> Texts;
};

// What python3 prints for Script run with Args; the exit status in Status.
inline std::string RunPython(const std::string& Script, const std::vector<std::string>& Args, int& Status)
{
    int out[2];
    if (::pipe(out) != 0) return "<no pipe>";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    std::vector<std::string> argv{"python3", "-c", Script};
    argv.insert(argv.end(), Args.begin(), Args.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, "python3", &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<size_t>(n));
    ::close(out[0]);
    Status = -1;
    if (spawned == 0) ::waitpid(pid, &Status, 0);
    return text;
}

// Every "section|key|value" of the file as Python's configparser reads it (names as stored,
// no interpolation), one per line in file order; Encoding is the file's code page.
inline std::string ConfigParserDump(const std::string& FileName, const std::string& Encoding = "utf-8")
{
    const std::string script =
        "import configparser, sys\n"
        "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
        "p.optionxform = str\n"
        "with open(sys.argv[1], encoding=sys.argv[2], newline='') as f:\n"
        "    text = f.read()\n"
        "assert '\\n' not in text.replace('\\r\\n', ''), 'a line does not end in CR LF'\n"
        "p.read_string(text)\n"
        "for s in p.sections():\n"
        "    for k, v in p.items(s):\n"
        "        print(s + '|' + k + '|' + v)\n";
    int status = 0;
    const std::string text = RunPython(script, {FileName, Encoding}, status);
    EXPECT_EQ(0, status) << "configparser refused " << FileName;
    return text;
}

class XdbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        InstallXdbBackend();
        factories = std::make_unique<TObDbConnectionFactoryList>("Ob3DB factory list", GlobalLangManager.get());
        RegisterDbConnectionFactories(*factories, dbbXdb);
    }
    void TearDown() override
    {
        connection.reset();
        factories.reset();
        SetDbBackendClasses(dbbXdb, {});
        GlobalLangManager->SetActive(false);
    }

    std::string DbFolder() const { return folder.Path().string(); }
    // The backend created through the registry for Folder, not yet open.
    std::unique_ptr<TDbConnection> Create(const std::string& Folder)
    {
        TMemStorage storage;
        storage.WriteString("Xdb", "XDbPath", Folder);
        return CreateDbConnection(*factories, "Ob3XDB", storage);
    }
    // The backend on the test's folder, open; also kept in `connection`.
    TObXdbConnection& Open()
    {
        connection = Create(DbFolder());
        connection->SetConnected(true);
        return dynamic_cast<TObXdbConnection&>(*connection);
    }

    testing_support::TTempFolder folder{"xdb"};
    std::unique_ptr<TObDbConnectionFactoryList> factories;
    std::unique_ptr<TDbConnection> connection;
};

}  // namespace orbenta::xdbtest
