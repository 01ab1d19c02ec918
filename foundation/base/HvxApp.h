// The module's one channel towards its host: messages for the user, log lines, progress and
// status texts go to the interfaces of the installed application base core.
//
// Each module (program, plug-in library, tool) has its own ApplicationBaseCore. Without a core or
// an interface, messages fall back to the standard message dialog and everything else is
// skipped, so the same code works in a tool, a service, a plug-in or the main program.
//
// The functions read ApplicationBaseCore at each call, without a lock, and call the interfaces
// on the calling thread; installing and removing the core happen on the main thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/Interface.h"
#include "platform/rtl/Object.h"

namespace orbenta {

class THvxLangMgrBase;

// Log line categories: 0 a message meant for the user, 1 to 8 log areas.
// Levels: 0 detailed trace, 1 information (and ordinary log lines), 2 warning, 3 error.

struct IApplicationLog : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{F018FE38-2A9D-47E9-8ED5-74877BAA77CF}");
    virtual void LogMessage(const std::string& Text, int32_t Category, int32_t Level, bool Flag) = 0;
    // Shaped like LogMessage; the foundation never calls it.
    virtual void Notify(const std::string& Text, int32_t Value1, int32_t Value2, bool Flag) = 0;
    virtual void NotifyConfigLink() = 0;
    virtual void NotifySettingsChanged() = 0;
};

struct IProgressIndicator : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{69947445-B173-4F64-A924-B6ECDAF1948C}");
    virtual void BeginProgress(TObject* Sender, const std::string& Text, int32_t Total) = 0;
    virtual void EndProgress(TObject* Sender) = 0;
    virtual void SetProgress(TObject* Sender, int32_t Position) = 0;
};

// Carried by a core for database-query feedback; the foundation never calls it.
struct IDbQueryIndicator : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{95D6D638-3433-4139-A34B-3C9BC9A264EB}");
    virtual void BeginQuery(TObject* Sender, const std::string& Text) = 0;
    virtual void EndQuery(TObject* Sender) = 0;
};

struct IHintIndicator : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{FB0C7B74-027C-4998-BEFC-92DC012CC68F}");
    virtual void ClearHint() = 0;
    virtual void ShowHint(const std::string& Text) = 0;
};

// The module's application base core: carries the host's interfaces and the module's language
// manager. Whoever creates it fills the interface fields (each may stay empty).
class TApplicationBaseCore : public TObject {
public:
    TApplicationBaseCore() = default;
    TApplicationBaseCore(std::nullptr_t, bool) {}
    // Keeps LangManager; frees it with the core when OwnsLangManager. TLangMgr must be a complete
    // type here (include its header) when the core is to own it.
    template <class TLangMgr>
    TApplicationBaseCore(TLangMgr* LangManager, bool OwnsLangManager)
        : LangManager(LangManager), OwnsLangManager(OwnsLangManager)
    {
        if (OwnsLangManager)
            langDeleter_ = [](THvxLangMgrBase* m) {
                static_assert(sizeof(TLangMgr) > 0, "the language manager's class must be complete");
                delete static_cast<TLangMgr*>(m);
            };
    }
    TApplicationBaseCore(const TApplicationBaseCore&) = delete;
    TApplicationBaseCore& operator=(const TApplicationBaseCore&) = delete;
    // Releases the interfaces, then frees the language manager when owning it.
    ~TApplicationBaseCore() override;

    // LogMessage(Text, 0, 3, true) when ApplicationLog is set, else AppMessageDlg with the error
    // icon and one OK button.
    virtual void ShowError(const std::string& Text);
    // The same with level 2 and the warning icon.
    virtual void ShowWarning(const std::string& Text);

    IntfPtr<IHintIndicator> HintIndicator;
    IntfPtr<IApplicationLog> ApplicationLog;
    IntfPtr<IProgressIndicator> ProgressIndicator;
    IntfPtr<IDbQueryIndicator> DbQueryIndicator;
    THvxLangMgrBase* LangManager = nullptr;
    bool OwnsLangManager = false;

private:
    void (*langDeleter_)(THvxLangMgrBase*) = nullptr;
};

// The module's installed core, or nullptr. Set and freed by the module's application core.
extern TApplicationBaseCore* ApplicationBaseCore;

// LogMessage(Text, Category, Level, true) on the core's ApplicationLog and true; false (and
// nothing done) without a core or log.
bool CoreLogMessage(const std::string& Text, int32_t Category, int32_t Level);

// CoreLogMessage(Text, 0, 3/2/1); without a core log, the standard message dialog (not
// AppMessageDlg) with the error/warning/information icon and one OK button.
void ShowErrorMsg(const std::string& Text);
void ShowWarningMsg(const std::string& Text);
void ShowInfoMsg(const std::string& Text);

void CoreNotifyConfigLink();
void CoreNotifySettingsChanged();

// One Begin with the total, any number of Updates with the position (0 to Total), one End, all
// with the same Sender so that the core can tell concurrent senders apart.
void CoreBeginTransferProgress(TObject* Sender, const std::string& Text, int32_t Total);
void CoreUpdateTransferProgress(TObject* Sender, int32_t Position);
void CoreEndTransferProgress(TObject* Sender);

// Bracket long operations that have no measurable progress.
void CoreSetStatusText(const std::string& Text);
void CoreClearStatusText();

// Set by the application core while the program ends: failures that would show a message box
// (a log file that cannot be written, say) stay silent then.
void SetApplicationTerminating(bool Value);
bool ApplicationTerminating();

// Error modes of the conversion helpers.
inline constexpr int32_t ErrorModeBox = 0;
inline constexpr int32_t ErrorModeSilent = 1;
inline constexpr int32_t ErrorModeRaise = 2;

// Mode 0: the standard error dialog with OK; mode 2: raises Exception(Text); else nothing.
void ReportErrorMsg(const std::string& Text, int32_t Mode);

}  // namespace orbenta
