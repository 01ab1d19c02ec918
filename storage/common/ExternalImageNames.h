// Where the externally stored images of a database lie: below the images root one folder per
// clinic and patient, and in it one file per image and kind:
//     <root>/<clinic ID>/<patient folder>/v<number>_<GUID>.img       the encoded image
//     <root>/<clinic ID>/<patient folder>/v<number>_<GUID>_lt.img    its large thumbnail
// The patient folder is named after a database value (the Firebird patient link, the SQL Server
// patient ID). The database is written by other programs and sites too, so every name part made
// from a value must be a plain file name: a part that is empty, "." or "..", that holds a NUL or
// a path separator, or a patient value with a ".." path segment ("a/../b") is refused with
// EUnsafeImageFileName before any file is touched. Thus every name built here lies below the
// root.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/storage_api/DbExceptions.h"

namespace orbenta {

OB_DECLARE_EXCEPTION(EUnsafeImageFileName, EObDbException);

enum class TExternalImageKind { Image, LargeThumbnail };

// The patient folder's name for a patient value: the characters * / : < > ? \ | become "_",
// trailing blanks go.
std::string PatientFolderName(const std::string& PatientValue);
// "v<number>_<GUID>.img" or "v<number>_<GUID>_lt.img".
std::string ImageFileName(int32_t VNumber, const std::string& ImageGuid, TExternalImageKind Kind);

// What the name of an image file (no folder) says: its number and the GUIDs it may be of, since a
// GUID may itself end in "_lt" ("v1_X_lt.img" is X's large thumbnail or the image of "X_lt").
// None for a name ImageFileName never gives.
struct TImageFileNameParts {
    int32_t VNumber = 0;
    std::vector<std::string> ImageGuids;
};
std::optional<TImageFileNameParts> ParseImageFileName(const std::string& Name);

class TExternalImageNames {
public:
    // Kept as given; no file is touched.
    void SetRoot(const std::string& Folder) { root_ = Folder; }
    const std::string& Root() const { return root_; }

    // Without a root these raise EObDbException "External images root folder not assigned".
    std::string PatientFolder(int32_t ClinicID, const std::string& PatientValue) const;
    std::string ImageFile(int32_t ClinicID, const std::string& PatientValue, int32_t VNumber,
                          const std::string& ImageGuid, TExternalImageKind Kind) const;

private:
    std::string root_;
};

}  // namespace orbenta
