// What the console replication client shows and logs: every message of the run goes to the log
// manager and, when the log's filter lets it pass, to the console as "<level, 11 wide>: <text>";
// warnings and errors are counted for the final summary. A progress percentage is drawn at the
// end of the line above the cursor, only when the output is a terminal.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/base/HvxApp.h"
#include "foundation/base/HvxClasses.h"

namespace orbenta {

class TLogManager;

class TConsoleAppCore : public THvxInterfacedObject, public IApplicationLog, public IProgressIndicator {
public:
    // Installs itself as the module's application core until it goes; output may be a terminal
    // or not (a pipe, a file). The log manager is set later, when it exists.
    explicit TConsoleAppCore(std::FILE* output);
    ~TConsoleAppCore() override;

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IApplicationLog, IProgressIndicator>(this, iid, obj);
    }

    void SetLogManager(TLogManager* logManager) { logManager_ = logManager; }
    // A line of the program itself.
    void Print(const std::string& line);

    // IApplicationLog
    void LogMessage(const std::string& Text, int32_t Category, int32_t Level, bool Flag) override;
    void Notify(const std::string&, int32_t, int32_t, bool) override {}
    void NotifyConfigLink() override {}
    void NotifySettingsChanged() override {}

    // IProgressIndicator
    void BeginProgress(TObject* Sender, const std::string& Text, int32_t Total) override;
    void EndProgress(TObject* Sender) override;
    void SetProgress(TObject* Sender, int32_t Position) override;

    int32_t Warnings() const { return warnings_; }
    int32_t Errors() const { return errors_; }

private:
    // Writes text at the percentage position without moving the cursor.
    void WriteAtPercentage(const std::string& text);

    TApplicationBaseCore core_;
    TApplicationBaseCore* previous_;
    std::FILE* output_;
    bool terminal_;
    TLogManager* logManager_ = nullptr;
    std::atomic<int32_t> warnings_{0};
    std::atomic<int32_t> errors_{0};
    int32_t total_ = 0;
    int32_t lastPercentage_ = 0;
    bool progressActive_ = false;
};

}  // namespace orbenta
