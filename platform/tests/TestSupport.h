// Helpers shared by the tests of the runtime stand-ins and of the layers above them: the message
// of an expected exception, a string list as a plain vector, a file's bytes, and a folder of its
// own for a test that writes files.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"

namespace orbenta::testing_support {

// Writes that an ini class must either refuse (EIniFileException) or read back identically from
// the text it writes: one of section, key and value varied at a time from {"S", "k", "v"}.
struct IniWrite {
    std::string section, key, value;
};
inline std::vector<IniWrite> IniWriteCandidates()
{
    std::vector<IniWrite> writes;
    for (const char* section : {"[x", "x[", "=x", ";x", " x", "x ", "\tx", "a b", "a=b", "a;b", "Gr\xC3\xBC\xC3\x9F" "e", "\xFF"})
        writes.push_back({section, "k", "v"});
    for (const char* key : {" k", "k ", "k]", "a b", "k[", "\x01k", "\xFF"}) writes.push_back({"S", key, "v"});
    for (const char* value : {"", " v", "v ", "\tv", "v\t", "a;b", ";", "v;", "=x", "[x]", "]", "a  b", "x\x01",
                              "\x01x", "\xFF", "a=b", "\"q\"", "x ;c"})
        writes.push_back({"S", "k", value});
    return writes;
}

// Checks every candidate on a fresh ini object: write reads back identically after the object's
// text went through its own reader (reread), or the write is refused.
template <class Make, class Reread>
void ExpectWritesReadBackOrAreRefused(Make make, Reread reread)
{
    int accepted = 0;
    for (const IniWrite& w : IniWriteCandidates()) {
        SCOPED_TRACE("[" + w.section + "] " + w.key + "=" + w.value + "|");
        auto ini = make();
        try {
            ini->WriteString(w.section, w.key, w.value);
        } catch (const EIniFileException&) {
            continue;
        }
        ++accepted;
        auto back = reread(*ini);
        const std::string written = ini->ReadString(w.section, w.key, "<missing>");
        if (!w.value.empty()) {  // an empty value may remove the key
            EXPECT_EQ(written, w.value);
        }
        EXPECT_EQ(back->ReadString(w.section, w.key, "<missing>"), written);
    }
    EXPECT_GT(accepted, 10);  // the check must not pass by refusing everything
}

// The message of the E that f raises; "<no exception>" when it raises none.
template <class E = Exception, class F>
std::string MessageOf(F&& f)
{
    try {
        f();
    } catch (const E& e) {
        return e.Message;
    }
    return "<no exception>";
}

inline std::vector<std::string> Items(const TStringList& list)
{
    std::vector<std::string> items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    return items;
}

// A file's bytes; empty when it cannot be read.
inline std::string ReadWholeFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A new, empty folder under the system's temporary folder (or under Base), named "ob-<tag>-" and a
// unique suffix, removed with all it holds when the object goes, even where a test took away its
// owner's permissions. Symbolic links in it are removed, never followed; only folders have their
// permissions restored, as a file in it may be a hard link shared with files outside.
class TTempFolder {
public:
    explicit TTempFolder(std::string_view tag, const std::filesystem::path& Base = std::filesystem::temp_directory_path())
    {
        std::string pattern = (Base / ("ob-" + std::string(tag) + "-XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "cannot create a folder " << pattern;
        path_ = pattern;
    }
    ~TTempFolder()
    {
        namespace fs = std::filesystem;
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(path_, ec))) return;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        // Each folder is made enterable before the walk goes into it.
        for (fs::recursive_directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code ignored;
            if (it->symlink_status(ignored).type() == fs::file_type::directory)
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        }
        fs::remove_all(path_, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string PathOf(const std::string& name) const { return (path_ / name).string(); }
    // Writes the bytes to the named file in the folder; its path.
    std::string WriteFile(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path_ / name, std::ios::binary) << bytes;
        return PathOf(name);
    }

private:
    std::filesystem::path path_;
};

}  // namespace orbenta::testing_support
