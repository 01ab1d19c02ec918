// A Paradox 7 table's data file (.db) and primary index (.px) as a whole: read into its header
// and its records in block order, and written again from them. The engine keeps a table's
// records in memory and writes the files anew when they change (safely: a temporary file
// renamed over the old one), so a failed write leaves the table as it was.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "storage/paradox/engine/ParadoxFormat.h"

namespace orbenta {

struct TParadoxTableImage {
    TParadoxDataHeader Header;
    // The header bytes as read (HeaderSize of them): kept as they are when the table is written.
    std::string HeaderBytes;
    // Each of Header.RecordSize bytes.
    std::vector<std::string> Records;
};

// Every bound is checked against the bytes there are; raises EDBEngineError
// kParadoxErrorCorruptFile naming Path on a damaged file.
TParadoxTableImage ParseParadoxTable(std::string_view Bytes, const std::string& Path);
// Raises EDBEngineError kParadoxErrorNotFound when the file cannot be opened.
TParadoxTableImage ReadParadoxTableFile(const std::string& Path);

// Writes the data file and, when IndexPath is not empty, the primary index of its records (in
// the order given, which for a keyed table is the key order). A full disk raises EDBEngineError
// kParadoxErrorDiskFull, any other failure kParadoxErrorInvalidOperation; the old files stay.
void WriteParadoxTableFiles(const std::string& DataPath, const std::string& IndexPath, const TParadoxTableImage& Image);

// Writes a new, empty table into Folder, never over an existing file; raises with the file's name
// and the reason when one cannot be written.
void WriteParadoxTable(const std::string& Folder, const TParadoxTableDef& Table);

// The definition a data file's header gives (Name: the table's file name without extension).
TParadoxTableDef ParadoxTableDefOf(const TParadoxDataHeader& Header, const std::string& Name);

// Raises the engine's error for a failed write of Path (errno Error): kParadoxErrorDiskFull when
// the disk or the quota is full.
[[noreturn]] void RaiseParadoxWriteError(const std::string& Path, int Error);

}  // namespace orbenta
