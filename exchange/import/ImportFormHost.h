// What the image import dialog needs of the main window: the role checks, the date question, the
// reading of image files, the store of the open patient and its file database, and the user log.
// The main window implements it; the dialog sees nothing else of the program. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class IImportFormHost {
public:
    virtual ~IImportFormHost() = default;

    // The root folder the practice gives the image import; empty when none is set.
    virtual std::string ImportRootFolder() = 0;
    // The role function; when refused and not Silent, the role manager's message shows.
    virtual bool IsFunctionAllowed(int32_t Function, bool Silent) = 0;
    // The date question (caption and value); false on Cancel.
    virtual bool InputDateTime(const std::string& Caption, TDateTime& Value) = 0;

    // Reads the image file by its content: JPEG and JPEG 2000 files stay file bytes (Kind 1, 4)
    // unless AsDib, anything else becomes a bitmap (Kind 2); Date is the file's. None after the
    // reason was shown, naming the file.
    virtual HGLOBAL LoadImageFile(const std::string& Path, bool AsDib, TDateTime& Date, int32_t& Kind) = 0;
    // The keeper of the last acquired images gets a copy, when the program keeps one.
    virtual void KeepLastImage(HGLOBAL Block, int32_t Kind, TDateTime Date) = 0;
    // Stores the image as a new image of the open patient with the tooth positions (as the user
    // typed them, in the program's numbering) and the notes. True once committed (the block is
    // then the store's); false after the store said why (the block is freed; none either way).
    virtual bool InsertPhoto(HGLOBAL& Block, int32_t Kind, TDateTime Date, const std::string& ToothPositions,
                             const std::string& Notes, const std::string& SourceName) = 0;
    // The user-log record of one imported file.
    virtual void LogFileImport(const std::string& FileName) = 0;

    // Copies the file into the open patient's folder of the file database under its own name, never
    // replacing a file there, and lets the patient's file list and counters follow. False after
    // saying why (no folder configured, a file of that name there, a failed copy).
    virtual bool CopyToFileDatabase(const std::string& Source) = 0;
};

}  // namespace orbenta
