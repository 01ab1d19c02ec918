/*
 * Lists the files of a folder as import items and sorts them by a text built for the chosen mode.
 * ListImportFolder filters by name first, then opens each remaining file to check it and take its
 * date and size; ImportItemOfDeviceFile makes the same kind of item from a device's description.
 * SortImportItems compares the texts of ImportSortText naturally, through Qt's collator or the
 * comparison here.
 */
#include "exchange/import/ImportFileList.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCollator>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "exchange/import/FolderWatch.h"
#include "foundation/util/FileUtils.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

// The key follows the date or size to order items that share it. For "img2.jpg" of 1500 bytes,
// Name gives "img2.jpg .jpg" and Size gives "0000000000001500 img2.jpg .jpg".
std::string ImportSortText(const TImportFileItem& Item, TImportSortMode Mode)
{
    const std::string ext = ExtractFileExt(Item.Key);
    switch (Mode) {
        case TImportSortMode::Name: return Item.Key + " " + ext;
        case TImportSortMode::Type: return ext + " " + Item.Key;
        case TImportSortMode::Date: return FormatDateTime("yyyy-mm-dd hh:nn:ss", Item.Date) + " " + Item.Key + " " + ext;
        case TImportSortMode::Size: return Format("%.16d", static_cast<long long>(Item.Size)) + " " + Item.Key + " " + ext;
    }
    return Item.Key;
}

namespace {

// Digit runs as numbers (leading zeros ignored), everything else letter case ignored; for a Qt
// built without the collation library, whose collator cannot compare numbers.
int CompareImportTextsNaturally(const QString& A, const QString& B)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < A.size() && j < B.size()) {
        if (A[i].isDigit() && B[j].isDigit()) {
            while (i < A.size() && A[i] == '0') ++i;
            while (j < B.size() && B[j] == '0') ++j;
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < A.size() && A[endA].isDigit()) ++endA;
            while (endB < B.size() && B[endB].isDigit()) ++endB;
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare digit by digit, so no number is converted and none can overflow. "img007"
            // sorts before "img10" because "7" is shorter than "10"; "img2" and "img02" are equal.
            if (endA - i != endB - j) return endA - i < endB - j ? -1 : 1;
            const int digits = QStringView(A).mid(i, endA - i).compare(QStringView(B).mid(j, endB - j));
            if (digits != 0) return digits;
            i = endA;
            j = endB;
            continue;
        }
        const char16_t a = A[i].toCaseFolded().unicode();
        const char16_t b = B[j].toCaseFolded().unicode();
        if (a != b) return a < b ? -1 : 1;
        ++i;
        ++j;
    }
    // The text that ends first sorts first: "img" against "img1" gives 0 - 1 = -1.
    return (i < A.size()) - (j < B.size());
}

}  // namespace

void SortImportItems(std::vector<TImportFileItem>& Items, TImportSortMode Mode, bool Descending)
{
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Tries the collator out: only one that compares numbers puts "2" before "10".
    const bool numeric = collator.compare(QStringLiteral("2"), QStringLiteral("10")) < 0;
    const auto compare = [&](const QString& A, const QString& B) {
        return numeric ? collator.compare(A, B) : CompareImportTextsNaturally(A, B);
    };
    std::vector<std::pair<QString, size_t>> texts;
    texts.reserve(Items.size());
    for (size_t i = 0; i < Items.size(); ++i) texts.emplace_back(QString::fromStdString(ImportSortText(Items[i], Mode)), i);
    // Stable, so that equal texts keep the order they were found in.
    std::stable_sort(texts.begin(), texts.end(),
                     [&](const auto& A, const auto& B) { return compare(A.first, B.first) < 0; });
    // Reverses items of equal text too: found as a, b, they end as b, a.
    if (Descending) std::reverse(texts.begin(), texts.end());
    std::vector<TImportFileItem> sorted;
    sorted.reserve(Items.size());
    // Each index occurs once in texts, so no item is moved from twice.
    for (const auto& text : texts) sorted.push_back(std::move(Items[text.second]));
    Items = std::move(sorted);
}

std::vector<TImportFileItem> ListImportFolder(const std::string& Folder, const std::string& Mask, bool AllTypes)
{
    const int folderFd = open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) throw Exception(Format("Error reading folder %s: %s", Folder.c_str(), std::strerror(errno)));
    std::vector<std::string> names;
    // The result is kept and the exception raised only at the end, after folderFd is closed.
    const bool listed = ListFolderAt(folderFd, names);
    std::vector<TImportFileItem> items;
    for (const std::string& name : listed ? names : std::vector<std::string>{}) {
        if (name.empty() || name[0] == '.') continue;
        if (!Mask.empty() && fnmatch(Mask.c_str(), name.c_str(), FNM_CASEFOLD) != 0) continue;
        const std::string key = AnsiLowerCase(name);
        if (!AllTypes && !IsImportableImageExt(ExtractFileExt(key))) continue;
        // The name is opened in its original case, as the file system may tell cases apart.
        // O_NOFOLLOW refuses links, and O_NONBLOCK keeps a named pipe from blocking until a writer
        // comes.
        const int fd = openat(folderFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat info {};
        // The checks use the open descriptor, so type, date, size and writer test concern the same
        // file even if its name is replaced meanwhile.
        const bool take = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && !IsOpenForWriting(fd);
        close(fd);
        if (!take) continue;
        TImportFileItem item;
        item.Name = name;
        item.Key = key;
        item.Date = FileTimeToDateTime(info.st_mtim);
        item.Size = info.st_size;
        item.MediaKind = MediaFileKind(key);
        items.push_back(std::move(item));
    }
    close(folderFd);
    if (!listed) throw Exception(Format("Error reading folder %s", Folder.c_str()));
    return items;
}

TImportFileItem ImportItemOfDeviceFile(const TDeviceFileInfo& File)
{
    TImportFileItem item;
    item.Name = File.Name;
    // Kept as the device gave it, not in lower case, because the device must find the file by it.
    item.Key = File.Key;
    item.Date = File.Date;
    // An unknown size of -1 becomes 0 here; Device still holds the -1.
    item.Size = std::max<int64_t>(File.Size, 0);
    item.MediaKind = MediaFileKind(AnsiLowerCase(File.Name));
    item.Device = File;
    return item;
}

}  // namespace orbenta
