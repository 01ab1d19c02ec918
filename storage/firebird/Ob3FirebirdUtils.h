// Helpers every Firebird storage operation shares: the schema version record and parameters
// in the program's forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "model/storage_api/DbExceptions.h"
#include "platform/rtl/DateTime.h"
#include "storage/firebird/client/FbDatabase.h"
#include "storage/firebird/client/FbError.h"

namespace orbenta::fb {
class TFbQuery;
}

namespace orbenta {

class TOb3FirebirdUtils {
public:
    explicit TOb3FirebirdUtils(fb::TFbDatabase& component) : component_(component) {}

    // The version a database without version record is given.
    static constexpr std::string_view DefaultVersion = "1.0";

    // The version record ("CurrentVersion", no group, no scope), read in the caller's
    // transaction; empty when there is none. With create set, an empty version becomes
    // DefaultVersion and is written back.
    void ReadVersion(bool create, std::string& version);
    // The select ReadVersion runs.
    static std::string VersionQuery();

private:
    fb::TFbDatabase& component_;
};

// A text kept as stored (UTF-8); an empty one passes as null.
void SetStoredTextOrNull(fb::TFbQuery& Query, std::string_view Name, const std::string& Text);
// A text of the program's code page, passed in UTF-8. Bytes that are no characters of the code
// page are refused (EObDbException), never stored changed.
void SetText(fb::TFbQuery& Query, std::string_view Name, const std::string& Text);
// The same for a text blob column: passed as a blob, so its length is not bounded by the
// 32765 bytes of a text parameter.
void SetTextBlob(fb::TFbQuery& Query, std::string_view Name, const std::string& Text);
// Settings scope parts are kept in columns of kFbScopePartLength characters. A longer part is
// stored, and looked up, as its first 16 characters, "~" and the eight hex digits of the checksum
// of the whole part (BufferCrc32), so that long names which share their beginning stay apart and
// every writer and reader of a scope means the same row. Shorter parts stay as they are.
inline constexpr size_t kFbScopePartLength = 25;
std::string FbStoredScopePart(const std::string& Part);
// The checksum an image row keeps of its image data (column IMAGEDATACRC): BufferCrc32 of all of
// it with the extra value 0.
uint32_t FbImageDataCrc(std::string_view Data);
// A date-time of 0 is stored as null.
void SetDateTimeOrNull(fb::TFbQuery& Query, std::string_view Name, TDateTime Value);

// Runs Body; any failure is raised again with Prefix before its message (fb::RaiseWithHeading:
// a lost connection, a lock conflict and a missing record keep their kinds for the controller).
template <class F>
void WrapFailure(const char* Prefix, F&& Body)
{
    try {
        Body();
    } catch (const std::exception&) {
        fb::RaiseWithHeading(Prefix);
    }
}

}  // namespace orbenta
