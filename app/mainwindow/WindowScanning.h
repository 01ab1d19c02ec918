// The main window's scanning: the scan entries (the "Scanner profiles" submenu, the drop-down menus
// of the scanner button and of the document page's scan button) built from the scanner
// definitions, scans started on the program's scan engine with a definition, and every scanned
// image stored as a new image of the open patient. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/ui/XrayHost.h"
#include "app/mainwindow/AcquisitionCommands.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

class QWidget;

namespace orbenta {

class TObWindow;
class TAcquisitionCommands;
class TPatientHold;

class TWindowScanning {
public:
    TWindowScanning(TObWindow& Window, TAcquisitionCommands& Commands);
    // The scan engine's images no longer come to this window.
    ~TWindowScanning();
    TWindowScanning(const TWindowScanning&) = delete;
    TWindowScanning& operator=(const TWindowScanning&) = delete;

    // The definitions read from the settings (the database is open), then the scan entries.
    void LoadScannerDefs();
    // The scan entries rebuilt from the program's definition list.
    void BuildScanMenu();

    // The definitions offered at Usage (ScanUsageImages, ScanUsageDocuments), sorted by name.
    std::vector<TScannerDefinition> ScannerDefinitions(int32_t Usage) const;
    // A scan manager that starts the program's scan engine with a definition; the images it gets
    // are stored by StoreScannedImage once BindScanImages has bound them to the window.
    std::unique_ptr<IScanManager> CreateScanManager();
    void BindScanImages();
    // The window closes: the scanner and its source manager are closed (the library stays).
    void Close();

    // The device settings' scanner page on the program's list: each change is saved and the scan
    // entries are rebuilt. Add and Edit give the profile's row afterwards, -1 when nothing changed.
    std::vector<std::string> ScannerDefCaptions() const;
    int32_t AddScannerDef(QWidget* Dialog);
    int32_t EditScannerDef(QWidget* Dialog, int32_t Row);
    void DeleteScannerDef(int32_t Row);
    // The user picks the scanner source used without a profile.
    void SelectDefaultScanner(QWidget* Dialog);

    // The X-ray input form's scans: the captions of its profiles; a scan with the one at Index whose
    // images go to Receiver (false when there is none); the form goes (its receiver is removed and
    // an open scanner window closed, the scanner left open).
    std::vector<std::string> InputFormScanProfiles() const;
    bool StartInputFormScan(int32_t Index, TScanReceiver Receiver);
    void EndInputFormScans();

    // A scanned image (owned from here on) as a new image of the open patient, taken at the time
    // the scan was started. Nothing is stored without an open patient.
    void StoreScannedImage(HGLOBAL Dib);

private:
    friend class TTwainScanManager;

    void ScannerDefsChanged();

    TObWindow& window_;
    TAcquisitionCommands& commands_;
    TDateTime acquisitionTime_ = 0;
    // The open patient's hold while a scan of this window's runs, until its transfer ends.
    std::shared_ptr<TPatientHold> hold_;
};

// The tooth-position code of a scanned image by the view mode it was scanned in: 0 X-ray (1),
// 10000 colour photo (2), 21000 (3), 22000 (4), 20000 document (5); none otherwise (taken from
// the image then).
int32_t ScannedPocketIndexOfViewMode(int32_t ViewMode);

}  // namespace orbenta
