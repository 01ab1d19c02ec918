/*
 * Turns database values into the paths of image files, and splits a file name back into its number
 * and possible GUIDs. A name part made from a value goes through CheckPlainName before it is
 * joined to a path, and a refused one raises through RefuseName, so a caller gets a checked name
 * or an exception. TExternalImageNames adds its root, which must be set first, and the clinic ID
 * to what the free functions return.
 */
#include "storage/common/ExternalImageNames.h"

#include <charconv>
#include <filesystem>
#include <string_view>

#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

[[noreturn]] void RefuseName(std::string_view What, const std::string& Value)
{
    throw EUnsafeImageFileName(Format("The %s '%s' cannot be part of an image file name", std::string(What), Value));
}

// A name for one entry of a folder: nothing that a path would read as another place.
void CheckPlainName(std::string_view What, const std::string& Name)
{
    // The length 3 is given because a view made from the bare literal would end at the NUL and
    // leave it unchecked.
    if (Name.empty() || Name == "." || Name == ".." || Name.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos)
        RefuseName(What, Name);
}

// A value that names a parent folder in any of its segments is not a patient's name, whatever
// the replacements would make of it.
bool HasParentSegment(std::string_view Value)
{
    size_t start = 0;
    while (start <= Value.size()) {
        const size_t end = Value.find_first_of("/\\", start);
        const std::string_view segment = Value.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (segment == "..") return true;
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string PatientFolderName(const std::string& PatientValue)
{
    // Needs the raw value: once separators are replaced, "a/../b" is "a_.._b", which
    // CheckPlainName would accept.
    if (HasParentSegment(PatientValue)) RefuseName("patient folder", PatientValue);
    std::string name = PatientValue;
    for (char& c : name)
        if (std::string_view("*/:<>?\\|").find(c) != std::string_view::npos) c = '_';
    // For a value of blanks only, npos + 1 is 0, so the whole name goes and the check below
    // refuses it. That check must follow the trim: ".. " passes the segment test and becomes ".."
    // only here.
    name.erase(name.find_last_not_of(' ') + 1);
    CheckPlainName("patient folder", name);
    return name;
}

std::optional<TImageFileNameParts> ParseImageFileName(const std::string& Name)
{
    constexpr std::string_view suffix = ".img", thumbnail = "_lt";
    auto endsWith = [](const std::string& Text, std::string_view End) {
        return Text.size() >= End.size() && Text.compare(Text.size() - End.size(), End.size(), End) == 0;
    };
    // The shortest name has seven characters: "v", one digit, "_" and ".img".
    if (Name.size() < 3 + suffix.size() || Name[0] != 'v' || !endsWith(Name, suffix)) return std::nullopt;
    const size_t underscore = Name.find('_');
    if (underscore == std::string::npos) return std::nullopt;
    TImageFileNameParts parts;
    const char* first = Name.data() + 1;
    const char* last = Name.data() + underscore;
    // The number must end exactly at the underscore: "v12x_A.img" stops at the x and gives none,
    // as does a number too large for VNumber.
    const auto [end, error] = std::from_chars(first, last, parts.VNumber);
    if (first == last || error != std::errc() || end != last) return std::nullopt;
    const std::string rest = Name.substr(underscore + 1, Name.size() - suffix.size() - underscore - 1);
    parts.ImageGuids.push_back(rest);
    if (endsWith(rest, thumbnail)) parts.ImageGuids.push_back(rest.substr(0, rest.size() - thumbnail.size()));
    return parts;
}

std::string ImageFileName(int32_t VNumber, const std::string& ImageGuid, TExternalImageKind Kind)
{
    // A separator in the GUID is refused, not replaced: two GUIDs must never share a file.
    if (ImageGuid.find_first_of(std::string_view("/\\\0", 3)) != std::string::npos) RefuseName("image GUID", ImageGuid);
    std::string name = Format("v%d_%s", VNumber, ImageGuid) + (Kind == TExternalImageKind::LargeThumbnail ? "_lt.img" : ".img");
    CheckPlainName("image file", name);
    return name;
}

std::string TExternalImageNames::PatientFolder(int32_t ClinicID, const std::string& PatientValue) const
{
    if (root_.empty()) throw EObDbException("External images root folder not assigned");
    // An absolute right operand would replace the root in a path join; the folder name holds no
    // separator, so it cannot.
    return (std::filesystem::path(root_) / std::to_string(ClinicID) / PatientFolderName(PatientValue)).string();
}

std::string TExternalImageNames::ImageFile(int32_t ClinicID, const std::string& PatientValue, int32_t VNumber,
                                           const std::string& ImageGuid, TExternalImageKind Kind) const
{
    // Built before the folder, so a bad GUID is refused even when no root is set.
    const std::string file = ImageFileName(VNumber, ImageGuid, Kind);
    return (std::filesystem::path(PatientFolder(ClinicID, PatientValue)) / file).string();
}

}  // namespace orbenta
