// The files the image import lists: one entry per file of a folder (or of a device folder), the
// text each sorts by in the four sort modes, the natural order of those texts (digits compared as
// numbers, letter case ignored), and the listing of a file-system folder. Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "exchange/import/DeviceFolders.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

// Sort modes of the import list.
enum class TImportSortMode : int32_t { Name = 0, Type = 1, Date = 2, Size = 3 };
inline constexpr int32_t ImportSortModeCount = 4;

struct TImportFileItem {
    std::string Name;    // as listed (shown in bold)
    std::string Key;     // finds the file in its folder: the lower-case name, or a device's key
    TDateTime Date = 0;  // 0 when unknown
    int64_t Size = 0;
    int32_t MediaKind = 0;   // 1 ".wav", 2 ".mov", 3 ".avi", else 0
    TDeviceFileInfo Device;  // the device's own description, for a file of a device folder
};

// Name: key, a blank, extension; type: extension, blank, key; date: "yyyy-mm-dd hh:nn:ss", blank,
// key, blank, extension; size: the size in sixteen digits, blank, key, blank, extension. The
// extension is that of the key, with its dot.
std::string ImportSortText(const TImportFileItem& Item, TImportSortMode Mode);

// Sorts by the mode's text in natural order, then reverses for Descending. Items of equal texts
// all stay.
void SortImportItems(std::vector<TImportFileItem>& Items, TImportSortMode Mode, bool Descending);

// The files of Folder the import offers: plain files (no folders, hidden files or links) whose
// name matches Mask (a file name or a wildcard pattern; empty: all) and, unless AllTypes, whose
// extension is an importable image type. A file that a program still has open for writing is
// left out: it is listed once it is closed. Raises Exception when the folder cannot be read.
std::vector<TImportFileItem> ListImportFolder(const std::string& Folder, const std::string& Mask, bool AllTypes);

// The entry of one file of a device folder.
TImportFileItem ImportItemOfDeviceFile(const TDeviceFileInfo& File);

}  // namespace orbenta
