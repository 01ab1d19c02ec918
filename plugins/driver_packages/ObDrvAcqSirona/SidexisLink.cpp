/*
 * Exchanges orders with the imaging program through two mailbox files, one for each direction. The
 * setters store raw settings and drop what was derived from them; ResolvePaths derives the paths
 * again at the next send or read. Sending starts the other program and then appends orders to its
 * mailbox. Receiving runs from a timer through Poll and ReadOwnMailbox to HandOrders, which parses
 * the content and calls the callbacks order by order. The own mailbox passes through a private
 * file name, so an interrupted read can be taken up again by a later one.
 */
#include "plugins/driver_packages/ObDrvAcqSirona/SidexisLink.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "foundation/base/HvxApp.h"
#include "foundation/system/SessionData.h"
#include "foundation/util/LogCategories.h"
#include "links/programs/SidexisLink.h"
#include "links/programs/SlidaOrders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UniqueFd.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

namespace fs = std::filesystem;

void LogSlida(const std::string& Text) { LogDevice(Text, llInfo); }

// A mailbox holds a few orders; anything much bigger is no mailbox.
constexpr int64_t MailboxLimit = 16 << 20;

// The kind of a Sidexis program by its file name.
int32_t TypeOfProgram(const std::string& Exe)
{
    // Compares the bare file name without regard to case, with or without the extension. Any other
    // name gives stNone, which ResolvePaths rejects unless the type was set explicitly.
    const std::string name = fs::path(Exe).filename().string();
    if (SameText(name, "Sidexis4.exe") || SameText(name, "Sidexis4")) return stSidexis4;
    if (SameText(name, "Sidexis.exe") || SameText(name, "Sidexis")) return stSidexisXG;
    return stNone;
}

bool IsBareName(const std::string& Name)
{
    // "img.tif" passes; "../img.tif" and "sub\img.tif" do not. A NUL is refused because the C
    // calls that later take the path would stop at it and act on a shorter name than the one
    // checked.
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos &&
           Name.find('\\') == std::string::npos && Name.find('\0') == std::string::npos;
}

}  // namespace

TSidexisLink::TSidexisLink() = default;
TSidexisLink::~TSidexisLink() = default;

void TSidexisLink::SetSidexisExe(const std::string& Exe, int32_t Type)
{
    exeSetting_ = Trim(Exe);
    typeSetting_ = Type;
    // The mailboxes are cleared along with the program, since they may have come from the same
    // lookup.
    resolved_ = false;
    exe_.clear();
    type_ = 0;
    mailbox_.clear();
    ownMailbox_.clear();
}

void TSidexisLink::SetSidexisMailbox(const std::string& Mailbox)
{
    mailboxSetting_ = Trim(Mailbox);
    mailbox_.clear();
    resolved_ = false;
}

void TSidexisLink::SetOwnMailbox(const std::string& Mailbox)
{
    ownSetting_ = Trim(Mailbox);
    ownMailbox_.clear();
    resolved_ = false;
}

void TSidexisLink::SetCodePage(int32_t CodePage)
{
    codePageSetting_ = CodePage;
    codePageResolved_ = false;
}

void TSidexisLink::ResolvePaths()
{
    if (resolved_) return;
    // The installation is looked up only for what the settings leave open.
    std::optional<orbenta::TSidexisLink> installed;
    // Runs the lookup at first need and keeps its result for this call, so with the program, its
    // type and both mailboxes set no lookup takes place.
    const auto lookup = [&]() -> orbenta::TSidexisLink& {
        if (!installed) {
            installed.emplace();
            installed->ResolvePaths();
        }
        return *installed;
    };
    exe_ = exeSetting_.empty() ? lookup().SidexisExe() : exeSetting_;
    LogSlida("Sidexis exe fn: " + exe_);
    if (exe_.empty()) throw Exception("Sidexis not found");
    if (!FileExists(exe_)) throw Exception("Sidexis filename does not exist: " + exe_);
    // An explicit type wins. Without one, a program found by the lookup brings its type along, and
    // a configured program is judged by its file name: type 0 with Sidexis4.exe gives stSidexis4.
    type_ = typeSetting_ != 0 ? typeSetting_ : exeSetting_.empty() ? lookup().SidexisType() : TypeOfProgram(exe_);
    LogSlida("Sidexis type: " + SidexisTypeText(type_));
    if (type_ != stSidexisXG && type_ != stSidexis4)
        throw Exception("Could not determine type of Sidexis executable: " + exe_);
    mailbox_ = mailboxSetting_.empty() ? lookup().SidexisMailbox() : mailboxSetting_;
    LogSlida("Sidexis mailslot fn: " + mailbox_);
    if (mailbox_.empty()) throw Exception("Sidexis mail slot filename not found or configured ");
    // An empty own mailbox is no error here: sending works without it, and ReadOwnMailbox then
    // returns at once.
    ownMailbox_ = ownSetting_.empty() ? lookup().OwnMailbox() : ownSetting_;
    LogSlida("Orbenta mailslot fn: " + ownMailbox_);
    // Set last, so that an exception above makes the next call start over instead of using half
    // the values.
    resolved_ = true;
}

int32_t TSidexisLink::CodePage()
{
    // The choice is made and logged once and then kept until SetCodePage drops it.
    if (!codePageResolved_) {
        codePage_ = codePageSetting_ != 0 ? codePageSetting_ : orbenta::TSidexisLink::GetOemCodePage();
        codePageResolved_ = true;
        LogSlida(Format("Slida code page used: %d", codePage_));
    }
    return codePage_;
}

void TSidexisLink::SendTakeXrayOrders(const std::string& ImageType, const std::string& LastName, TDateTime BirthDate,
                                      const std::string& Gender, const std::string& PatientId,
                                      const std::string& FirstName)
{
    // Must come first, as exe_ and mailbox_ are filled here.
    ResolvePaths();
    if (!StartSidexis(exe_)) return;
    // Milliseconds of the steady clock, cut to 32 bits: the number wraps to 0 after 4294967296 ms,
    // about 49.7 days, so it is no lasting unique key.
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    // The first name is the last parameter of this method but the second field here.
    // SendOpenPatientOrders takes its parameters in another order, and several of them are plain
    // strings, so the compiler would not notice a swap.
    SidexisTakeXrayOrders({LastName, FirstName, BirthDate, Gender, PatientId}, SystemComputerName(), ImageType,
                          std::to_string(static_cast<uint32_t>(ticks.count())), Now())
        .SaveToMailbox(mailbox_, CodePage(), false);
}

void TSidexisLink::SendOpenPatientOrders(const std::string& LastName, const std::string& FirstName,
                                         TDateTime BirthDate, const std::string& Gender, const std::string& PatientId)
{
    ResolvePaths();
    if (!StartSidexis(exe_)) return;
    SidexisOpenPatientOrders({LastName, FirstName, BirthDate, Gender, PatientId}, SystemComputerName(), "0", Now())
        .SaveToMailbox(mailbox_, CodePage(), false);
}

void TSidexisLink::SetActive(bool Active)
{
    // Repeating the current state leaves a running timer alone rather than restarting its
    // interval.
    if (Active == active_) return;
    active_ = Active;
    if (!timer_) {
        timer_ = std::make_unique<QTimer>();
        timer_->setInterval(1000);
        // The lambda holds a bare this; the timer is owned by timer_ and goes with the object, so
        // it cannot fire after it.
        QObject::connect(timer_.get(), &QTimer::timeout, [this] { Poll(); });
    }
    if (active_)
        timer_->start();
    else
        timer_->stop();
}

// Does not touch the timer: while the link is active, later polls still take orders out of the
// mailbox, with nobody to receive them.
void TSidexisLink::ClearCallbacks()
{
    OnBeforeOrders = nullptr;
    OnOrder = nullptr;
    OnAfterOrders = nullptr;
    OnOrderError = nullptr;
    OnPollError = nullptr;
}

void TSidexisLink::Poll()
{
    // Stopped during the read because a callback or message box may run an event loop, in which
    // the timer would otherwise fire again in the middle of a read.
    timer_->stop();
    try {
        ReadOwnMailbox();
    } catch (const std::exception& e) {
        // An error ends polling, so the same message does not return every second. The flag is
        // cleared before OnPollError, which lets that callback call SetActive(true) to resume.
        active_ = false;
        if (OnPollError)
            OnPollError(*this, e);
        else
            ShowErrorMsg(e.what());
        return;
    }
    // A callback may have switched the link off during the read; then the timer stays stopped.
    if (active_) timer_->start();
}

void TSidexisLink::ReadOwnMailbox()
{
    ResolvePaths();
    if (ownMailbox_.empty()) return;
    const fs::path mailbox = ownMailbox_;
    // Sidexis appends to the mailbox's name: what it writes from now on goes into a new file.
    const fs::path reading = mailbox.parent_path() / ("." + mailbox.filename().string() + ".reading");
    // A file left from a read that never ended comes first; the mailbox waits for the next poll.
    struct stat left {};
    // For Orbenta.sdx the private name is .Orbenta.sdx.reading. The test must precede the rename,
    // which would replace the leftover file and lose its orders. ENOENT is the ordinary idle case:
    // nothing has been sent.
    if (::lstat(reading.c_str(), &left) != 0 && ::rename(mailbox.c_str(), reading.c_str()) != 0) {
        if (errno == ENOENT) return;
        throw Exception(Format("Cannot open Sidexis mailslot file %s: %s", ownMailbox_, SysErrorMessage(errno)));
    }
    int error = 0;
    const TUniqueFd fd(OpenRegularFileForReading(reading.string(), MailboxLimit, error));
    if (!fd.Valid()) throw Exception(Format("Cannot open Sidexis mailslot file %s: %s", ownMailbox_, SysErrorMessage(error)));
    // A writer that opened the file before the rename finishes its records first.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(UnlockTimeoutMs);
    // Tries about every 100 ms, so the default limit of 1000 ms allows some ten attempts, during
    // which the calling thread is blocked. On a timeout the renamed file stays, and the next read
    // starts with it.
    while (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        if (std::chrono::steady_clock::now() > until)
            throw Exception(Format("Timeout waiting for Sidexis mailslot file to unlock (%s): %s", ownMailbox_,
                                   SysErrorMessage(errno)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::string content;
    if (const int failed = ReadAllBytes(fd.Get(), MailboxLimit, content))
        throw Exception(Format("Cannot open Sidexis mailslot file %s: %s", ownMailbox_, SysErrorMessage(failed)));
    try {
        // An empty file holds no orders and is simply removed below.
        if (!content.empty()) HandOrders(content);
    } catch (const std::exception&) {
        // Moved aside because the next read would otherwise find the same file first and fail on
        // it again, holding up newer orders. An exception from OnBeforeOrders, OnAfterOrders or
        // OnOrderError leads here too, so the kept file may contain orders already handled.
        const fs::path kept = mailbox.string() + ".unread-" + FormatDateTime("yyyymmddhhnnsszzz", Now());
        ::rename(reading.c_str(), kept.c_str());
        LogSlida("Sidexis mailslot file kept as " + kept.string());
        throw;
    }
    ::unlink(reading.c_str());
}

void TSidexisLink::HandOrders(const std::string& Content)
{
    TSlidaOrders orders;
    orders.LoadFromBuffer(Content, CodePage());
    if (OnBeforeOrders) OnBeforeOrders(*this, orders.Count());
    for (int i = 0; i < orders.Count(); ++i) {
        TSlidaOrder& order = orders.Order(i);
        LogSlida(order.Describe());
        // Caught for each order separately, so that one failing order does not keep the rest from
        // being delivered.
        try {
            if (OnOrder) OnOrder(*this, order);
        } catch (const std::exception& e) {
            if (OnOrderError)
                OnOrderError(*this, order, e);
            else
                ShowErrorMsg(Format("Exception processing Slida order: %s ", e.what()));
        }
        // The kind is what justifies the cast to TSlidaMOrder. The image is deleted as soon as the
        // callback is done, so OnOrder has to have read or copied it before it returns.
        if (order.Kind() == 'M') {
            const std::string image = ImageFileOf(static_cast<const TSlidaMOrder&>(order));
            if (!image.empty()) ::unlink(image.c_str());
        }
    }
    if (OnAfterOrders) OnAfterOrders(*this, orders.Count());
}

std::string TSidexisLink::ImageFileOf(const TSlidaMOrder& Order) const
{
    const std::string name = Order.ImageFilename();
    if (name.empty()) return {};
    if (!IsBareName(name)) {
        LogSlida("Slida image file is no file of the mailslot folder: " + name);
        return {};
    }
    const fs::path file = fs::path(ownMailbox_).parent_path() / name;
    struct stat st {};
    // lstat does not follow symbolic links, so a link of that name is refused like a folder. The
    // folder comes from ownMailbox_, hence the paths must have been resolved before.
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        LogSlida("Slida image file is no regular file: " + file.string());
        return {};
    }
    return file.string();
}

}  // namespace orbenta::ObDrvAcqSirona
