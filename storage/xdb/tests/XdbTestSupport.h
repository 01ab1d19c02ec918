// The fixture of the Xdb backend tests: English texts, captured message boxes, a database folder
// of its own per test, the backend installed and registered as a program does, and Python's
// configparser as an independent reader of the record files.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/storage_api/DbConnection.h"
#include "platform/tests/TestSupport.h"
#include "platform/tests/ToolRunner.h"
#include "storage/xdb/ObXdbConnection.h"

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
    const testing_support::TToolResult python =
        testing_support::RunToolCapture({"/usr/bin/python3", "-c", script, FileName, Encoding});
    EXPECT_EQ(0, python.ExitCode) << "configparser refused " << FileName << ":\n" << python.Output;
    return python.Output;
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
