// The RayScan acquisition road: the patient registered with the RayScan server (plain HTTP, off
// the UI thread, with time-outs), the private exchange folder and its input file, RayScanS started
// with that file, a thread waiting for the output file and the images it names handed on.
//
// Thread rules: everything but the waiting thread runs on the UI thread; the thread only waits
// and hands the found output file over by a queued call to the notification object.
#pragma once

#include <QObject>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqSamsung/RayScanExchange.h"

namespace orbenta {
class THttpsClient;
}

namespace orbenta::ObDrvAcqSamsung {

inline constexpr const char* RayScanSdkName = "rayscan";
inline constexpr const char* RayScanProgramName = "RayScanS";
inline constexpr const char* RayScanExchangeFolderName = "RayScanS";

enum class TRayScanState : uint8_t { sprtNone, sprtRayScanStarting, sprtRayScanStarted, sprtLoadingImages };
// "sprtNone" ... "sprtLoadingImages"; any other value as its number.
std::string RayScanStateName(TRayScanState State);

// The program an installation carries: lib/orbenta/vendor/rayscan/RayScanS.
std::string InstalledRayScanProgram();

// Waits for the output file, testing once a second, and calls Found on Receiver's thread once it
// is there. StopAndWait (and the destructor) ends the wait at once; Found then never runs.
class TWaitForAcquisitionThread {
public:
    TWaitForAcquisitionThread(QObject* Receiver, std::string OutputFileName, std::function<void()> Found);
    ~TWaitForAcquisitionThread();
    TWaitForAcquisitionThread(const TWaitForAcquisitionThread&) = delete;
    TWaitForAcquisitionThread& operator=(const TWaitForAcquisitionThread&) = delete;

    void StopAndWait();

private:
    void Execute();

    QObject* receiver_;
    std::string outputFileName_;
    std::function<void()> found_;
    std::mutex lock_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

class TRayScanAlphaPlusSdk {
public:
    TRayScanAlphaPlusSdk();
    ~TRayScanAlphaPlusSdk();
    TRayScanAlphaPlusSdk(const TRayScanAlphaPlusSdk&) = delete;
    TRayScanAlphaPlusSdk& operator=(const TRayScanAlphaPlusSdk&) = delete;

    // The settings: empty ExeFn runs the installation's program, any other one must be on the
    // list of programs this system may start; empty ServerHost is "localhost".
    std::string ExeFn;
    std::string ServerHost;
    int32_t ServerPort = RayScanDefaultPort;
    long ConnectTimeoutMs = 5000;
    long TotalTimeoutMs = 30000;

    std::function<void(TRayScanState OldState, TRayScanState NewState)> OnStateChanged;
    std::function<void(const std::string& FileName, const std::string& Modality, double PixelSizeX, double PixelSizeY,
                       TDateTime AcquisitionTime)>
        OnImageAcquired;
    std::function<void(const std::vector<std::string>& FileNames, TDateTime AcquisitionTime)> OnImagesAcquired;
    // What reading the output file or handing on its images raised, once the waiting thread found it.
    std::function<void(const std::string& Message)> OnOutputError;

    TRayScanState State() const { return state_; }
    // <private temporary folder>/RayScanS.
    static std::string ExchangeFolder();

    // Raises on a missing or unlisted program, the server's errors and an exchange folder that
    // cannot be made; a program that does not start has been reported and leaves sprtNone.
    void StartAcquisition(const TRayScanAlphaPlusSdkParameters& Parameters);
    // Ends the waiting thread and a running request (StartAcquisition then raises); sprtNone.
    void Stop();
    void SetState(TRayScanState NewState);
    // Reads the output file and raises one of the image events; errors of the handlers pass on.
    void ProcessOutput();
    // false (Code -1) for a reply of another shape; transport errors raise.
    bool SendPatient(const TRayScanAlphaPlusSdkParameters& Parameters, bool Insert, int32_t& Code);
    // What the notification window does with Message (1124, 1125, 1126, 0x8001, 0x8002).
    void NotificationWndProc(uint32_t Message, uintptr_t WParam);

private:
    std::string ResolvedProgram(std::vector<std::string>& FixedArguments) const;
    void PrepareExchangeFolder();
    void OutputFound();

    TRayScanState state_ = TRayScanState::sprtNone;
    bool stopped_ = false;
    QObject notifier_;
    std::shared_ptr<THttpsClient> client_;
    std::unique_ptr<TWaitForAcquisitionThread> thread_;
};

}  // namespace orbenta::ObDrvAcqSamsung
