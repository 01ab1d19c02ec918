// Feeds arbitrary bytes to the unzip component as an archive: every input must open or fail with
// one of our errors, never crash, leak or hang, and an extraction writes only below its
// destination folder.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "installers/common/Zip.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;
namespace fs = std::filesystem;

namespace {

// The limit of what one input may extract: a small archive may declare any size.
constexpr uint64_t kFuzzZipExtractLimit = 1 << 20;

// A folder of this process's own, removed when it ends.
struct TFuzzZipFolder {
    TFuzzZipFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "ob-fuzz-zip-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) abort();
        Path = pattern;
    }
    ~TFuzzZipFolder()
    {
        std::error_code ec;
        fs::remove_all(Path, ec);
    }
    fs::path Path;
};

const fs::path& FuzzZipFolder()
{
    static const TFuzzZipFolder folder;
    return folder.Path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    TZipEndRecord record;
    std::string comment;
    if (FindZipEndRecord(bytes, static_cast<int64_t>(bytes.size()), record, comment) &&
        (record.Offset < 0 || record.Offset + 22 + record.CommentLength > static_cast<int64_t>(bytes.size())))
        abort();

    const fs::path root = FuzzZipFolder();
    const fs::path archive = root / "input.zip";
    const fs::path destination = root / "dest";
    std::ofstream(archive, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    fs::create_directories(destination);
    try {
        TZip zip;
        zip.SetArchiveFileName(archive.string());
        uint64_t total = 0;
        for (const TZipEntry& entry : zip.Entries()) total += entry.Size;
        if (total <= kFuzzZipExtractLimit && !zip.IsMultiDisk()) {
            zip.Password = "fuzz";
            zip.Options = ZipRecreateFolders;
            zip.DestinationFolder = destination.string();
            zip.Extract();
        }
    } catch (const Exception&) {
    }
    // Nothing but the archive and the destination may be in the folder.
    for (const auto& item : fs::directory_iterator(root))
        if (item.path() != archive && item.path() != destination) abort();
    fs::remove_all(destination);
    return 0;
}
