// Reading members of parsed JSON replies. A TJsonValue is one value of a parsed document (the
// document is shared and never changed, so copies are cheap); TJsonObject reads the members of
// one object by name, without regard to letter case, and names the failing path in its errors.
//
// Null semantics: a member holding null reads as absent for GetValue, GetBoolean, GetInt64 and
// GetString, and as present for GetRawUtf8 (empty text) and GetDouble (0).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace orbenta {

class TJsonValue {
public:
    // JSON null.
    TJsonValue() = default;
    // The document of Text; null when Text is not JSON (or nests deeper than a reply ever does).
    static TJsonValue Parse(std::string_view Text);

    bool IsNull() const;
    bool IsObject() const;
    bool IsArray() const;
    // The number of elements of an array (0 for any other value) and one of them.
    size_t Count() const;
    TJsonValue Item(size_t Index) const;

private:
    friend class TJsonObject;
    explicit TJsonValue(std::shared_ptr<const nlohmann::json> Node) : node_(std::move(Node)) {}
    std::shared_ptr<const nlohmann::json> node_;  // empty: null
};

// The path of a member or sub-object: "/name" under the root "/", else "<path>/<name>".
std::string JsonMemberPath(std::string_view Path, std::string_view Name);
// Text as a JSON string literal, quotes and escapes included; bytes that are not UTF-8 become
// U+FFFD, so the result is always valid JSON.
std::string JsonQuoted(std::string_view Text);

class TJsonObject {
public:
    // Path names the object in error messages ("/", "/result/annotations[2]"). A value that is
    // neither an object nor an array gives an object without data: every member reads as absent.
    TJsonObject(std::string Path, TJsonValue Value);

    const std::string& Path() const { return path_; }
    bool HasData() const { return hasData_; }

    // True and the value when the member exists and is not null.
    bool GetValue(std::string_view Name, TJsonValue& Value) const;
    // As GetValue, converted; false leaves false or 0. A value that does not convert raises
    // EJsonParseException "<path>/<name>: <reason>".
    bool GetBoolean(std::string_view Name, bool& Value) const;
    bool GetInt64(std::string_view Name, int64_t& Value) const;
    // True when the member exists, null included: strings as they are, numbers and booleans as
    // their JSON text, null as empty text, objects and arrays as their JSON text.
    bool GetRawUtf8(std::string_view Name, std::string& Value) const;
    // As GetRawUtf8, the text read as a number with "."; an empty text gives 0, a text that is no
    // number raises EJsonParseException "<path>/<name>: ..." (nothing is reported here).
    bool GetDouble(std::string_view Name, double& Value) const;
    // As GetValue, the value's text (as GetRawUtf8 gives it) in the ANSI code page.
    bool GetString(std::string_view Name, std::string& Value) const;

private:
    // The member's node, exact name first, else the first whose name differs only in letter case.
    const nlohmann::json* FindMember(std::string_view Name) const;
    std::string MemberPath(std::string_view Name) const;

    std::string path_;
    TJsonValue value_;
    bool hasData_ = false;
};

}  // namespace orbenta
