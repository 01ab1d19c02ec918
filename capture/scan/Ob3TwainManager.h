// The program's scan engine: the scan engine that logs into the device log, says its messages in
// the program's language, asks before it interrupts a scan whose scanner window is still open,
// and turns, mirrors, makes gray or normalises every image before it hands it on (OnImage owns
// it then). One instance for the whole program (TOb3TwainManager::Instance); main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "capture/scan/HvxTwainManager.h"
#include "capture/scan/ScannerDefs.h"

namespace orbenta {

class TOb3TwainManager : public THvxTwainManager {
public:
    explicit TOb3TwainManager(TTwainLibrary Library);

    // The program's manager over SANE, made on first use; ReleaseInstance frees it (program end).
    static TOb3TwainManager& Instance();
    // The program's manager when it was made; none otherwise.
    static TOb3TwainManager* FindInstance();
    static void ReleaseInstance();

    int32_t Rotation = 0;  // 0 none, 1 a quarter turn, 2 half, 3 three quarters
    int32_t Mirror = 0;    // 0 none, 1 in X, 2 in Y, 3 both

    void Log(const std::string& Text) override;
    void ImageReady(HGLOBAL Dib) override;
    std::string TranslateText(const std::string& Text) override;
    // With the scanner window still open, asks whether to cancel that scan; No starts nothing.
    void Acquire(void* ParentWindow) override;
};

// The profile a definition asks of the manager.
THvxScannerProfile ScanProfileOf(const TScannerDef& Def);
// Turns the definition into the manager's profile, turn and mirror, and starts the scan with
// ParentWindow (the main window) as parent.
void StartScanWithDef(TOb3TwainManager& Manager, const TScannerDef& Def, void* ParentWindow);

// Dib turned by Rotation (1 a quarter clockwise, 2 half, 3 a quarter the other way) and then
// mirrored by Mirror (1 in X, 2 in Y, 3 both, X first). Takes Dib; the result, or none when a
// step fails.
HGLOBAL RotateMirrorScannedDib(HGLOBAL Dib, int32_t Rotation, int32_t Mirror);

}  // namespace orbenta
