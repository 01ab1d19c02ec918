// Fresh embedded databases for the Firebird tests, isql-fb as an independent client, and the
// bytes of image blocks.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/records/DbImage2D.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/GlobalMemory.h"
#include "storage/firebird/client/FbDatabase.h"

namespace orbenta::fbtest {

// A new database with the current schema in a folder of its own, removed afterwards. The schema
// is built once per test program and copied, so each test starts from an identical database.
class TFbTestDatabase {
public:
    TFbTestDatabase();
    const std::string& Path() const { return path_; }
    // Parameters of an embedded attachment to this database.
    fb::TFbConnectParams Params() const;
    // A new attachment, connected.
    std::unique_ptr<fb::TFbDatabase> Connect() const;

private:
    testing_support::TTempFolder folder_;
    std::string path_;
};

// An empty database (no schema), for the client layer's own tests.
void CreateEmptyDatabase(const std::string& path);

// Runs statements with isql-fb on the database and answers its output; each output row is one
// line with the columns separated by "|" (NULL reads as "<null>"). Raises on a tool failure.
// The database is a file of the embedded engine, or "<server>:<file>" with SYSDBA's password.
std::vector<std::string> IsqlRows(const std::string& databasePath, const std::string& select,
                                  const std::string& password = {});
// Runs statements (committed) with isql-fb; answers its output (empty when all went well).
std::string IsqlExecute(const std::string& databasePath, const std::string& statements,
                        const std::string& password = {});

// A new movable block holding Bytes (the caller or the blob it goes into owns it).
inline HGLOBAL BlockOf(const std::string& Bytes)
{
    HGLOBAL block = GlobalAlloc(GHND, Bytes.size());
    std::memcpy(GlobalLock(block), Bytes.data(), Bytes.size());
    GlobalUnlock(block);
    return block;
}

// The Size bytes of the blob's block; "<none>" for a blob without a block.
inline std::string BlobBytes(const TDbImageBlob& Blob)
{
    if (!Blob.Handle) return "<none>";
    std::string bytes(static_cast<const char*>(GlobalLock(Blob.Handle)), Blob.Size);
    GlobalUnlock(Blob.Handle);
    return bytes;
}

}  // namespace orbenta::fbtest
