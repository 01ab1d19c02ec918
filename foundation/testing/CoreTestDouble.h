// A stand-in for the host's application core in tests: installs a TApplicationBaseCore whose
// log, progress and hint interfaces record every call, and restores the core installed before
// when it goes. Recording is thread-safe (worker threads log too).
//
//   TCoreTestDouble core;                 // installed now
//   ShowErrorMsg("x");
//   EXPECT_EQ(1u, core.LogsAt(3).size());
//
// TMessageBoxRecorder installs a message-dialog provider that records each box instead of
// showing it, for code that falls back to the standard dialog.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "foundation/base/HvxApp.h"
#include "foundation/base/HvxClasses.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {

class TCoreTestDouble : public THvxInterfacedObject,
                        public IApplicationLog,
                        public IProgressIndicator,
                        public IHintIndicator {
public:
    struct TLogCall {
        std::string Text;
        int32_t Category = 0;
        int32_t Level = 0;
        bool Flag = false;
    };
    enum class TProgressKind { Begin, Update, End };
    struct TProgressCall {
        TProgressKind Kind = TProgressKind::Begin;
        TObject* Sender = nullptr;
        std::string Text;
        int32_t Value = 0;  // Total for Begin, Position for Update
    };
    struct TOptions {
        bool Log = true;       // set ApplicationLog
        bool Progress = true;  // set ProgressIndicator
        bool Hint = true;      // set HintIndicator
    };

    TCoreTestDouble() : TCoreTestDouble(TOptions{}) {}
    explicit TCoreTestDouble(TOptions options) : previous_(ApplicationBaseCore)
    {
        SetRefCounting(false);  // owned by the test, referenced by the core
        if (options.Log) core_.ApplicationLog = static_cast<IApplicationLog*>(this);
        if (options.Progress) core_.ProgressIndicator = static_cast<IProgressIndicator*>(this);
        if (options.Hint) core_.HintIndicator = static_cast<IHintIndicator*>(this);
        ApplicationBaseCore = &core_;
    }
    ~TCoreTestDouble() override
    {
        ApplicationBaseCore = previous_;
        core_.ApplicationLog.reset();
        core_.ProgressIndicator.reset();
        core_.HintIndicator.reset();
    }

    TApplicationBaseCore& Core() { return core_; }

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IApplicationLog, IProgressIndicator, IHintIndicator>(this, iid, obj);
    }

    // IApplicationLog
    void LogMessage(const std::string& Text, int32_t Category, int32_t Level, bool Flag) override
    {
        std::lock_guard lock(mutex_);
        logs_.push_back({Text, Category, Level, Flag});
    }
    void Notify(const std::string&, int32_t, int32_t, bool) override {}
    void NotifyConfigLink() override
    {
        std::lock_guard lock(mutex_);
        ++configLinkNotifications_;
    }
    void NotifySettingsChanged() override
    {
        std::lock_guard lock(mutex_);
        ++settingsChangedNotifications_;
    }

    // IProgressIndicator
    void BeginProgress(TObject* Sender, const std::string& Text, int32_t Total) override
    {
        std::lock_guard lock(mutex_);
        progress_.push_back({TProgressKind::Begin, Sender, Text, Total});
    }
    void EndProgress(TObject* Sender) override
    {
        std::lock_guard lock(mutex_);
        progress_.push_back({TProgressKind::End, Sender, {}, 0});
    }
    void SetProgress(TObject* Sender, int32_t Position) override
    {
        std::lock_guard lock(mutex_);
        progress_.push_back({TProgressKind::Update, Sender, {}, Position});
    }

    // IHintIndicator: ClearHint records an empty text.
    void ClearHint() override
    {
        std::lock_guard lock(mutex_);
        hints_.emplace_back();
    }
    void ShowHint(const std::string& Text) override
    {
        std::lock_guard lock(mutex_);
        hints_.push_back(Text);
    }

    // Copies of what was recorded so far.
    std::vector<TLogCall> Logs() const
    {
        std::lock_guard lock(mutex_);
        return logs_;
    }
    // The texts logged with the given level (any category).
    std::vector<std::string> LogsAt(int32_t level) const
    {
        std::lock_guard lock(mutex_);
        std::vector<std::string> texts;
        for (const TLogCall& call : logs_)
            if (call.Level == level) texts.push_back(call.Text);
        return texts;
    }
    std::vector<TProgressCall> Progress() const
    {
        std::lock_guard lock(mutex_);
        return progress_;
    }
    std::vector<std::string> Hints() const
    {
        std::lock_guard lock(mutex_);
        return hints_;
    }
    int ConfigLinkNotifications() const
    {
        std::lock_guard lock(mutex_);
        return configLinkNotifications_;
    }
    int SettingsChangedNotifications() const
    {
        std::lock_guard lock(mutex_);
        return settingsChangedNotifications_;
    }
    void ClearRecords()
    {
        std::lock_guard lock(mutex_);
        logs_.clear();
        progress_.clear();
        hints_.clear();
        configLinkNotifications_ = settingsChangedNotifications_ = 0;
    }

private:
    TApplicationBaseCore* previous_;
    TApplicationBaseCore core_;
    mutable std::mutex mutex_;
    std::vector<TLogCall> logs_;
    std::vector<TProgressCall> progress_;
    std::vector<std::string> hints_;
    int configLinkNotifications_ = 0;
    int settingsChangedNotifications_ = 0;
};

// Records the standard message dialogs shown while it lives, answering each with Answer (the
// dialog's default button's result when Answer is mrNone). Restores the provider before it.
class TMessageBoxRecorder {
public:
    explicit TMessageBoxRecorder(TModalResult Answer = mrNone)
        : answer_(Answer), previous_(SetMessageDialogProvider([this](const TMessageDlgRequest& request) {
              std::lock_guard lock(mutex_);
              boxes_.push_back(request);
              if (answer_ != mrNone) return answer_;
              return request.DefaultButton ? ModalResultOf(*request.DefaultButton) : mrNone;
          }))
    {
    }
    ~TMessageBoxRecorder() { SetMessageDialogProvider(std::move(previous_)); }
    TMessageBoxRecorder(const TMessageBoxRecorder&) = delete;
    TMessageBoxRecorder& operator=(const TMessageBoxRecorder&) = delete;

    std::vector<TMessageDlgRequest> Boxes() const
    {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    size_t Count() const
    {
        std::lock_guard lock(mutex_);
        return boxes_.size();
    }
    void SetAnswer(TModalResult Answer)
    {
        std::lock_guard lock(mutex_);
        answer_ = Answer;
    }

private:
    mutable std::mutex mutex_;
    TModalResult answer_;
    std::vector<TMessageDlgRequest> boxes_;
    TMessageDialogProvider previous_;
};

}  // namespace orbenta
