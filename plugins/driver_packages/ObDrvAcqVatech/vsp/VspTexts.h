// The names and texts by which a package's VSP-built scanner is known: the same scanner classes
// drive the Vatech VSP scanner and the Cruxell scanner, each package in its own library copy with
// its own table. The Vatech table is the default.
#pragma once

#include <string>

namespace orbenta::VatechVsp {

struct TVspTexts {
    // The installation's vendor folder of the library (lib/orbenta/vendor/<SdkFolder>), its file
    // there and the name the user sees in messages.
    std::string SdkFolder;
    std::string SdkFileName;
    std::string SdkDisplayName;
    // "<SdkKind> SDK DLL not found or error loading: ", "Loaded <SdkKind> SDK Dll: ", ...
    std::string SdkKind;
    // The start of each call the wrapper writes to the device log.
    std::string WrapperPrefix;
    // "<Scanner> lock folder is not set", "<Scanner> scanner status event", ...
    std::string Scanner;
    std::string LockFileName;
    // The scanner's configuration folder below Halvernix/Orbenta.
    std::string ConfigFolder;
    std::string CachedImagesCaption;
    std::string ConfigCaption;
    std::string SdkFolderTitle;
    // Logged when the library's scanner object is made; empty: nothing.
    std::string CreationLogLine;
    // The dialogs' object names.
    std::string AcqFormName;
    std::string CachedImagesFormName;
    std::string ConfigDialogName;
    // The library's list record is a ring: its count is the position after the newest slot; the
    // list shows all slots newest first, in that order.
    bool RingImageList = false;
    // The acquisition dialog closes as soon as the manager is done, not after a pause.
    bool CloseWhenDone = false;
    // A third stop state, "Initialized", keeps the scanner opened between acquisitions.
    bool KeepsScannerOpened = false;
};

const TVspTexts& VatechVspTexts();
const TVspTexts& CruxellTexts();

// The table of this library copy's scanner (the Vatech one until a package sets its own).
const TVspTexts& VspTexts();
void UseVspTexts(const TVspTexts& Texts);

}  // namespace orbenta::VatechVsp
