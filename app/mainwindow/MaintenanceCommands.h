// The main window's maintenance and test commands, and the window sizes for screenshots. The
// window implements the host.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <utility>

namespace orbenta {

enum class TMaintenanceItem {
    CreateManyPatients,
    SwapAllFirstNameLastName,
    ClearAllPatExtRec,
    ResetScaleFactors,
    ResetToothCodes,
    MoveCountryToExtraFields,
    RebuildAllThumbnails,
    Statistics,
    DatabaseHealthCheck,
    DebugShowMessageDlg,
    TestGaussianFilter,
    IniFileSettings,
    SignalPedalAbit1,
};

class IMaintenanceHost {
public:
    virtual ~IMaintenanceHost() = default;
    virtual void ClosePatient() = 0;
    // Opens no patient (the patient flow's "open none").
    virtual void OpenNoPatient() = 0;
    virtual bool PatientOpen() const = 0;
    // A new patient of the current clinic; its ID and time come from the database.
    virtual void InsertPatient(const std::string& FirstName, const std::string& LastName) = 0;
    // Empties the compare windows, then swaps first and last names of the clinic's patients
    // through the database's debug connection.
    virtual void SwapAllFirstNameLastName() = 0;
    virtual void RebuildPatientStatusView() = 0;
    virtual void ShowStatisticsDialog() = 0;
    // Checks the stored image data against the checksums kept with it and shows the images whose
    // data does not match (a damaged database, as after a crash of its server), or that none does.
    virtual void CheckStoredImageData() = 0;
    // The information box "Test msg" with Yes, No, OK and Cancel.
    virtual void ShowTestMessage(const std::string& Text) = 0;
    virtual void ShowGaussianFilterTest() = 0;
    virtual void ShowIniFileSettings() = 0;
    // The pedal's bit mapping and the pedal-signal handler bound at start-up.
    virtual uint32_t MapFootPedalBits(uint32_t Bits) = 0;
    virtual void PedalSignal(uint32_t Bits) = 0;
};

class TMaintenanceCommands {
public:
    // Random is the source of the generated names.
    explicit TMaintenanceCommands(IMaintenanceHost& Host, std::function<uint32_t()> Random = {});
    void Run(TMaintenanceItem Item);

    // The number of patients CreateManyPatients inserts, and its name lists.
    static constexpr int32_t ManyPatientsCount = 100;
    static const char* const FirstNames[20];
    static const char* const LastNames[20];

private:
    void CreateManyPatients();

    IMaintenanceHost& host_;
    std::function<uint32_t()> random_;
};

enum class TScreenshotSize { s640x480, s800x600, s1024x768, s1280x800 };

// The window size for a screenshot: the client size plus twice the frame's width and height.
std::pair<int32_t, int32_t> ScreenshotWindowSize(TScreenshotSize Size, int32_t FrameWidth, int32_t FrameHeight);

}  // namespace orbenta
