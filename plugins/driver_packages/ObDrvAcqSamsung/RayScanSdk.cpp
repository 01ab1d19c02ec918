/*
 * Registers a patient with the RayScan server, starts the acquisition program on an input file and
 * hands on the images its output file names. StartAcquisition sends the patient, writes the input,
 * runs the program and leaves a thread polling for the output. The thread posts a call through
 * notifier_, so OutputFound and ProcessOutput run on that object's thread, where state_, stopped_
 * and client_ are used without a lock. SetState is the one place that changes state_ and reports
 * it. Stop may arrive while a request is still pending, because SendPatient keeps events running;
 * stopped_ carries that news back to StartAcquisition.
 */
#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanSdk.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <filesystem>
#include <future>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/HvxApp.h"
#include "foundation/net/HttpsClient.h"
#include "foundation/system/Processes.h"
#include "foundation/system/TrustedPrograms.h"
#include "foundation/util/IsoDates.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyWorkFiles.h"

namespace orbenta::ObDrvAcqSamsung {
namespace {

namespace fs = std::filesystem;

// The messages NotificationWndProc acts on. OutputFound passes kOutputFound by a direct call; no
// window message is posted for it here.
constexpr uint32_t kAcqError = 1124;
constexpr uint32_t kAcqCancel = 1125;
constexpr uint32_t kAcqFinish = 1126;
constexpr uint32_t kOutputFound = 0x8001;
constexpr uint32_t kSetState = 0x8002;
constexpr const char* StoppedMessage = "The acquisition was stopped";

void Log(const std::string& Text) { LogDevice(Text, 1); }

// Runs Work on a thread of its own while the UI goes on (the user may close the dialog meanwhile,
// which stops it); its result or its error comes back here.
template <typename T>
T OffUiThread(std::function<T()> Work)
{
    // std::async keeps an exception of Work in the future, and get() raises it again on the
    // calling thread.
    std::future<T> result = std::async(std::launch::async, std::move(Work));
    // Each turn waits at most 20 ms and then runs pending events, so handlers can re-enter the
    // object that is waiting here; Stop does so on purpose. Without an application object the loop
    // just waits.
    while (result.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready)
        if (QCoreApplication::instance() != nullptr) QCoreApplication::processEvents(QEventLoop::AllEvents);
    return result.get();
}

}  // namespace

std::string RayScanStateName(TRayScanState State)
{
    switch (State) {
    case TRayScanState::sprtNone: return "sprtNone";
    case TRayScanState::sprtRayScanStarting: return "sprtRayScanStarting";
    case TRayScanState::sprtRayScanStarted: return "sprtRayScanStarted";
    case TRayScanState::sprtLoadingImages: return "sprtLoadingImages";
    }
    // Reached by values outside the enumeration, which kSetState can produce from any byte: 7
    // gives "7".
    return Format("%d", static_cast<int32_t>(State));
}

std::string InstalledRayScanProgram() { return VendorSdkFolder(RayScanSdkName) + "/" + RayScanProgramName; }

// ---- the waiting thread ----

TWaitForAcquisitionThread::TWaitForAcquisitionThread(QObject* Receiver, std::string OutputFileName,
                                                     std::function<void()> Found)
    : receiver_(Receiver), outputFileName_(std::move(OutputFileName)), found_(std::move(Found))
{
    // Started in the body, when lock_, wake_ and stop_ are already constructed, since Execute uses
    // them at once.
    thread_ = std::thread([this] { Execute(); });
}

TWaitForAcquisitionThread::~TWaitForAcquisitionThread() { StopAndWait(); }

void TWaitForAcquisitionThread::StopAndWait()
{
    {
        // The flag changes under the lock so that the waiter cannot test it, miss the notification
        // and then sleep on for its full second.
        const std::lock_guard<std::mutex> guard(lock_);
        stop_ = true;
    }
    wake_.notify_all();
    // A second call finds nothing to join, so the destructor may follow an explicit StopAndWait.
    // Execute must never call this itself, as a thread cannot join itself.
    if (thread_.joinable()) thread_.join();
}

void TWaitForAcquisitionThread::Execute()
{
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        // The lock is released while waiting. The flag is tested before the first sleep, so an
        // early stop ends the thread at once; otherwise the file is first looked for after one
        // second.
        if (wake_.wait_for(guard, std::chrono::seconds(1), [this] { return stop_; })) return;
        std::error_code error;
        // The overload with an error code does not raise for a file system error, which would end
        // the process from this thread; such an error counts as "not there yet" and the next turn
        // tries again.
        if (fs::exists(outputFileName_, error)) break;
    }
    // Posted while the stop flag is still seen under the lock: a stop after this is the
    // receiver's to drop (it goes with the object that owns both).
    QMetaObject::invokeMethod(receiver_, found_, Qt::QueuedConnection);
}

// ---- the wrapper ----

TRayScanAlphaPlusSdk::TRayScanAlphaPlusSdk() = default;

TRayScanAlphaPlusSdk::~TRayScanAlphaPlusSdk()
{
    // Cleared first, so that the change to sprtNone inside Stop no longer calls into the owner.
    OnStateChanged = nullptr;
    Stop();
}

std::string TRayScanAlphaPlusSdk::ExchangeFolder()
{
    return (fs::path(SystemFolderPath(TSystemFolder::Temp)) / RayScanExchangeFolderName).string();
}

std::string TRayScanAlphaPlusSdk::ResolvedProgram(std::vector<std::string>& FixedArguments) const
{
    const std::string installed = InstalledRayScanProgram();
    const std::string program = ExeFn.empty() ? installed : ExeFn;
    if (!fs::is_regular_file(program)) throw Exception("RayScan acquisition program does not exist: " + program);
    // Compared as text: another spelling of the installed path goes through the list like any
    // foreign program. The installed program gets no fixed arguments.
    if (program == installed) return program;
    // The path comes from the practice's database: only a program the administrator listed runs.
    std::string problem;
    const std::optional<TProcessCommand> command = TrustedProgramCommand(program, problem);
    if (!command) throw Exception("RayScan acquisition program is not allowed: " + program);
    FixedArguments = command->Arguments;
    return command->Program;
}

void TRayScanAlphaPlusSdk::PrepareExchangeFolder()
{
    const std::string folder = ExchangeFolder();
    Log("Out dir: " + folder);
    ObDrvAcqKodak::PrepareTrophyWorkFolder(folder);
}

void TRayScanAlphaPlusSdk::StartAcquisition(const TRayScanAlphaPlusSdkParameters& Parameters)
{
    // Must come before the first request, since a Stop during SendPatient sets it and the test
    // after the requests relies on it.
    stopped_ = false;
    std::vector<std::string> fixedArguments;
    const std::string program = ResolvedProgram(fixedArguments);
    Log("RayScanExeFn: " + program);
    int32_t code = -1;
    if (!SendPatient(Parameters, true, code)) throw Exception("Unexpected output from RayScan server (InsertPatient)");
    // Code 0 is success. Code 5 (RayScanPatientExists) turns the insert into an edit, which must
    // then answer 0; any other code ends the start with its text.
    if (code != 0) {
        if (code != RayScanPatientExists) throw Exception(Format("Error inserting patient: %s", RayScanErrorText(code)));
        if (!SendPatient(Parameters, false, code)) throw Exception("Unexpected output from RayScan server (EditPatient)");
        if (code != 0) throw Exception(Format("Error modfying patient: %s", RayScanErrorText(code)));
    }
    // Stopped while the server answered: nothing is started any more.
    if (stopped_) throw Exception(StoppedMessage);
    // Done only once the server has accepted the patient, so a refused or stopped start leaves the
    // exchange folder untouched.
    PrepareExchangeFolder();
    Log("Modality: " + Parameters.Modality);
    const std::string folder = ExchangeFolder();
    const std::string input = folder + "/" + RayScanInputFileName;
    Log("Creating XML");
    std::string problem;
    if (!ObDrvAcqKodak::WritePrivateFile(input, RayScanInputXml(Parameters, folder + "/" + RayScanOutputFileName), problem))
        throw Exception("Error writing " + input + ": " + problem);
    Log("XML created");

    TProcessCommand command{program, fixedArguments};
    // The input file comes last, after the fixed arguments the list of programs prescribes.
    command.Arguments.push_back(input);
    Log(command.DisplayText());
    // From here on errors are shown and the state goes back to sprtNone; everything before this
    // raises to the caller with the state unchanged.
    try {
        SetState(TRayScanState::sprtRayScanStarting);
        if (!RunProgram(command, "", false, false, false, true, 0, false)) {
            SetState(TRayScanState::sprtNone);
            return;
        }
        SetState(TRayScanState::sprtRayScanStarted);
        // Ends the old thread before the new one is built; the assignment alone would start the
        // new one first and let two wait at once.
        thread_.reset();
        thread_ = std::make_unique<TWaitForAcquisitionThread>(&notifier_, folder + "/" + RayScanOutputFileName,
                                                              [this] { OutputFound(); });
    } catch (const std::exception& e) {
        SetState(TRayScanState::sprtNone);
        ShowErrorMsg(e.what());
    }
}

void TRayScanAlphaPlusSdk::Stop()
{
    // Set before the abort, so StartAcquisition sees the stop even if the request had just
    // completed and there was nothing left to abort.
    stopped_ = true;
    if (client_) client_->Abort();
    // Needed although SetState also resets the thread: SetState returns early when the state is
    // sprtNone already.
    thread_.reset();
    SetState(TRayScanState::sprtNone);
}

void TRayScanAlphaPlusSdk::SetState(TRayScanState NewState)
{
    if (NewState == state_) return;
    // state_ and the thread are settled before the event, so a handler that asks State() or calls
    // SetState again meets the new state.
    const TRayScanState old = state_;
    state_ = NewState;
    if (NewState == TRayScanState::sprtNone || NewState == TRayScanState::sprtRayScanStarting) thread_.reset();
    Log(Format("RayScan state changed from '%s' to '%s'", RayScanStateName(old), RayScanStateName(NewState)));
    if (OnStateChanged) OnStateChanged(old, NewState);
}

bool TRayScanAlphaPlusSdk::SendPatient(const TRayScanAlphaPlusSdkParameters& Parameters, bool Insert, int32_t& Code)
{
    const char* const what = Insert ? "InsertPatient" : "EditPatient";
    const std::string host = ServerHost.empty() ? "localhost" : ServerHost;
    const std::string path = RayScanPatientPath(host, ServerPort, Insert);
    // The query holds the patient's data: the log keeps the path alone.
    Log(std::string(what) + ": " + path);
    auto client = std::make_shared<THttpsClient>();
    // The RayScan web service speaks plain HTTP only (loopback or the practice's own network).
    client->AllowPlainHttp = true;
    client->ConnectTimeoutMs = ConnectTimeoutMs;
    client->ReadTimeoutMs = TotalTimeoutMs;
    client->TotalTimeoutMs = TotalTimeoutMs;
    client->MaxReplyBytes = int64_t(1) << 20;
    // Shared so that Stop can abort the request from an event run inside OffUiThread, while the
    // lambda's own copy keeps the client alive. Both ways out clear it, or Stop would later abort
    // a finished request.
    client_ = client;
    const std::string url = path + RayScanPatientQuery(Parameters);
    THttpReply reply;
    try {
        reply = OffUiThread<THttpReply>([client, url] { return client->Get(url, {}); });
    } catch (...) {
        client_.reset();
        throw;
    }
    client_.reset();
    if (reply.Status != 200) throw Exception(Format("%s: %s", what, reply.StatusText));
    const bool expected = ReadRayScanReply(reply.Body, Code);
    Log(std::string(what) + " done");
    return expected;
}

void TRayScanAlphaPlusSdk::NotificationWndProc(uint32_t Message, uintptr_t WParam)
{
    Log(Format("NotificationWndProc Msg=%d", static_cast<int32_t>(Message)));
    switch (Message) {
    case kAcqError:
        Log("ACQ_ERROR");
        SetState(TRayScanState::sprtNone);
        break;
    case kAcqCancel:
        Log("ACQ_CANCEL");
        SetState(TRayScanState::sprtNone);
        break;
    case kAcqFinish:
        Log("ACQ_FINISH");
        ProcessOutput();
        break;
    case kOutputFound: ProcessOutput(); break;
    // Only the low byte counts: 0x0102 gives 2, sprtRayScanStarted.
    case kSetState: SetState(static_cast<TRayScanState>(WParam & 0xFF)); break;
    default: break;
    }
}

void TRayScanAlphaPlusSdk::OutputFound()
{
    // Found just before a stop: the call was queued already, the acquisition is over.
    if (stopped_) return;
    // A queued call of the event loop: nothing may leave it.
    try {
        NotificationWndProc(kOutputFound, 0);
    } catch (const std::exception& e) {
        // The error ends here either way: with the handler if one is set, else in a message to the
        // user.
        if (OnOutputError)
            OnOutputError(e.what());
        else
            ShowErrorMsg(e.what());
    }
}

void TRayScanAlphaPlusSdk::ProcessOutput()
{
    const std::string file = ExchangeFolder() + "/" + RayScanOutputFileName;
    std::error_code error;
    if (!fs::exists(file, error)) {
        Log("RayScan output file does not exist: " + file);
        return;
    }
    SetState(TRayScanState::sprtLoadingImages);
    // Goes back to sprtNone on every way out below, including the early returns and exceptions of
    // the image handlers. That change also joins the waiting thread, which has posted its call by
    // then.
    struct TBackToNone {
        TRayScanAlphaPlusSdk& Sdk;
        ~TBackToNone() { Sdk.SetState(TRayScanState::sprtNone); }
    } backToNone{*this};
    Log("Processing images");
    const std::optional<std::string> text = ObDrvAcqKodak::ReadPrivateFile(file);
    if (!text) throw Exception("Unable to read " + file);
    const TRayScanOutput output = ReadRayScanOutput(*text);
    if (!output.Problem.empty()) {
        Log(output.Problem);
        return;
    }
    Log(Format("ImageCount: %d", output.ImageCount));
    if (output.ImageCount <= 0) return;
    Log("Modality: " + output.Modality);
    // Millimetres become micrometres: "0.1" gives 100 and "0.125" gives 125. A blank text gives 0.
    const auto spacing = [](const std::string& Text) { return Trim(Text).empty() ? 0.0 : StrToFloatDotDef(Text, 0) * 1000; };
    const double x = spacing(output.PixelSpacingX);
    Log("PixSzX: " + FloatToStrDot(x));
    const double y = spacing(output.PixelSpacingY);
    Log("PixSzY: " + FloatToStrDot(y));
    for (const std::string& shortTime : output.ShortTimes) Log("RayScan DateTime string too short: " + shortTime);
    Log("AcqTime: " + DateTimeToIsoStr(output.AcquisitionTime));
    // A missing, short or invalid time was read as 0; the images then get the present time.
    const TDateTime time = output.AcquisitionTime != 0 ? output.AcquisitionTime : Now();
    Log(Format("ImgCnt: %d", output.ImageCount));
    // The count the file states picks the event, not the length of ImageFiles. Modality and pixel
    // size travel only with a single image.
    if (output.ImageCount == 1) {
        if (OnImageAcquired) OnImageAcquired(output.ImageFiles.front(), output.Modality, x, y, time);
    } else if (OnImagesAcquired) {
        OnImagesAcquired(output.ImageFiles, time);
    }
}

}  // namespace orbenta::ObDrvAcqSamsung
