// The patient's file database: the plain files (sound and video clips, documents, anything the
// user keeps with the patient) in the patient's folder beside the image database, each with its
// notes in a companion text file of the same name and the extension ".vtx".
//
// The folder may be shared with other users of the practice: companion files are read without
// following links and size-capped, files are copied in without ever replacing one, and every name
// that comes from outside must be a plain file name (no folder part, not "." or "..").
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "acquisition/packages/FileDbItem.h"
#include "foundation/util/PatientFolders.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

// The most a companion file may hold; a bigger one is not read.
inline constexpr int64_t MaxNotesFileBytes = 256 * 1024;

// Whether the desktop's opener may be handed this file of a patient's folder: pictures, sound,
// video and documents only, judged by the name and by the content alike, so that a program, a
// script or a desktop entry (which the opener would run) is never started, whatever it is called.
// The file is opened once and judged by that descriptor: a link, a file that is not a regular
// one and a name that no longer names the judged file are refused.
bool IsFileTheDesktopMayOpen(const std::string& Path);

// The path with its extension replaced by ".vtx" (added when it has none).
std::string CompanionFileOf(const std::string& Path);

// The lines of a companion file's text (CR LF, LF or CR breaks; no line for a final break).
std::vector<std::string> ParseNotesText(std::string_view Text);

// The notes of the file at Path; empty without a companion file. Raises EFOpenError when the
// companion exists but cannot be read (a link, not a regular file, over MaxNotesFileBytes).
std::vector<std::string> ReadItemNotes(const std::string& Path);

// Writes the item's notes to its companion file, whole or not at all (raises EFCreateError).
void WriteItemNotes(const TFileDbItem& Item);

// The files of Folder, newest first (equal times keep the later listed first); companion files,
// folders, hidden files, links and other non-regular entries are left out. A missing folder gives
// none. A companion that cannot be read leaves that item without notes and its message in
// NotesErrors.
std::vector<TFileDbItem> ListPatientMediaFiles(const std::string& Folder, std::vector<std::string>& NotesErrors);

enum class TCopyResult { Copied, TargetExists, Failed };

// Copies the file Source into Folder under its own name (Folder is made with its parents first).
// An existing target is never replaced: TargetExists and nothing written. Failed with ErrorText
// when the source is not a readable regular file or the copy fails (a partial target is removed).
// Target is the path written or refused.
TCopyResult CopyFileToFolder(const std::string& Source, const std::string& Folder, std::string& Target,
                             std::string& ErrorText);

// Deletes Folder/Name and its companion file. Refuses (false with ErrorText, nothing deleted) a
// name that is not a plain file name; a missing companion is no failure.
bool DeleteMediaFile(const std::string& Folder, const std::string& Name, std::string& ErrorText);

}  // namespace orbenta
