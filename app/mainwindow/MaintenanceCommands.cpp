/*
 * Runs the maintenance command picked in Run by calling the host, which does the database and
 * window work; this code keeps only the order of the calls and the generated names. Commands that
 * insert or rename patients close the open patient first and end with no patient open.
 * ScreenshotWindowSize stands apart and uses no state.
 */
#include "app/mainwindow/MaintenanceCommands.h"

namespace orbenta {

// Both lists must keep twenty filled entries, the modulus in CreateManyPatients: a shorter
// initialiser still compiles but leaves null pointers, from which InsertPatient's strings cannot
// be built.
const char* const TMaintenanceCommands::FirstNames[20] = {
    "Anna",  "Ben",   "Clara", "David", "Emma",  "Felix", "Greta",  "Henry", "Ida",  "Jonas",
    "Karin", "Lukas", "Maria", "Nils",  "Olga",  "Paul",  "Quinn",  "Rosa",  "Sven", "Tina"};
const char* const TMaintenanceCommands::LastNames[20] = {
    "Andersen", "Berger", "Costa",  "Dahl",   "Eriksen", "Fischer", "Garcia", "Hansen", "Iversen", "Jensen",
    "Keller",   "Larsen", "Moreau", "Nielsen", "Olsen",  "Petersen", "Quist", "Rossi",  "Schmidt", "Thomsen"};

TMaintenanceCommands::TMaintenanceCommands(IMaintenanceHost& Host, std::function<uint32_t()> Random)
    : host_(Host), random_(std::move(Random)) {
    // An empty Random is replaced by an engine seeded once and kept inside the closure; mutable
    // lets each call advance it. A caller that passes its own source can make the names
    // repeatable.
    if (!random_) random_ = [Engine = std::mt19937(std::random_device{}())]() mutable { return Engine(); };
}

void TMaintenanceCommands::Run(TMaintenanceItem Item) {
    switch (Item) {
    case TMaintenanceItem::CreateManyPatients:
        host_.ClosePatient();
        CreateManyPatients();
        host_.OpenNoPatient();
        break;
    case TMaintenanceItem::SwapAllFirstNameLastName:
        host_.ClosePatient();
        host_.SwapAllFirstNameLastName();
        host_.OpenNoPatient();
        break;
    case TMaintenanceItem::ClearAllPatExtRec:
    case TMaintenanceItem::ResetScaleFactors:
    case TMaintenanceItem::ResetToothCodes:
    case TMaintenanceItem::MoveCountryToExtraFields: host_.ClosePatient(); break;
    case TMaintenanceItem::RebuildAllThumbnails:
        // Without an open patient the command does nothing.
        if (host_.PatientOpen()) host_.RebuildPatientStatusView();
        break;
    case TMaintenanceItem::Statistics: host_.ShowStatisticsDialog(); break;
    case TMaintenanceItem::DatabaseHealthCheck: host_.CheckStoredImageData(); break;
    case TMaintenanceItem::DebugShowMessageDlg: host_.ShowTestMessage("Test msg"); break;
    case TMaintenanceItem::TestGaussianFilter: host_.ShowGaussianFilterTest(); break;
    case TMaintenanceItem::IniFileSettings: host_.ShowIniFileSettings(); break;
    // Bit 1 passes through the pedal mapping first, so the handler receives the mapped bits.
    case TMaintenanceItem::SignalPedalAbit1: host_.PedalSignal(host_.MapFootPedalBits(1)); break;
    }
}

void TMaintenanceCommands::CreateManyPatients() {
    for (int32_t i = 0; i < ManyPatientsCount; ++i) {
        // The first draw picks the first name, the second the last name: 23 and 41 give indexes 3
        // and 1, "David Berger". Nothing filters repeated names.
        const char* First = FirstNames[random_() % 20];
        const char* Last = LastNames[random_() % 20];
        host_.InsertPatient(First, Last);
    }
}

std::pair<int32_t, int32_t> ScreenshotWindowSize(TScreenshotSize Size, int32_t FrameWidth, int32_t FrameHeight) {
    std::pair<int32_t, int32_t> Client{640, 480};
    switch (Size) {
    case TScreenshotSize::s640x480: break;
    case TScreenshotSize::s800x600: Client = {800, 600}; break;
    case TScreenshotSize::s1024x768: Client = {1024, 768}; break;
    case TScreenshotSize::s1280x800: Client = {1280, 800}; break;
    }
    // The frame counts on both sides: 1024x768 with a frame of 8 by 30 gives 1040x828.
    return {Client.first + 2 * FrameWidth, Client.second + 2 * FrameHeight};
}

}  // namespace orbenta
