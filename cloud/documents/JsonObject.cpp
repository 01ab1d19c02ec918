/*
 * Parses JSON text into a shared tree and reads object members from it with conversion. Parse
 * drives TJsonTreeBuilder, which stores numbers with a fraction or exponent as their source text;
 * the text and conversion helpers recognise that form, so numbers have to be read through them and
 * not through the library's own access. A TJsonValue points at one node but shares ownership of
 * the root, so it keeps the whole document alive. TJsonObject looks a member up with FindMember,
 * converts it and adds the member's path to a conversion error.
 */
#include "cloud/documents/JsonObject.h"

#include <cmath>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "cloud/documents/DocumentErrors.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

using json = nlohmann::json;

// Replies nest a handful of levels; a deeper text is not a reply, and refusing it keeps every
// walk over the tree within the stack.
constexpr size_t JsonMaxDepth = 256;

// A number with a fraction or an exponent keeps the text the document wrote ("1.50"), so that
// its text and its value read exactly as sent. It is held as a byte string with this subtype;
// JSON text never yields byte strings otherwise.
constexpr uint8_t JsonRawNumberSubtype = 0x4E;

// To the library such a node is binary: is_number() is false for it and dump() would not write the
// number, so number handling has to ask here.
bool JsonIsRawNumber(const json& Node)
{
    return Node.is_binary() && Node.get_binary().has_subtype() && Node.get_binary().subtype() == JsonRawNumberSubtype;
}

std::string JsonRawNumberText(const json& Node)
{
    const auto& bytes = Node.get_binary();
    return std::string(bytes.begin(), bytes.end());
}

// Builds the tree like the library's own builder, except for the number texts and the depth.
class TJsonTreeBuilder {
public:
    // Root has to outlive the builder. The library calls the methods below in document order, and
    // a false return stops the parse.
    explicit TJsonTreeBuilder(json& Root) : root_(Root) {}

    bool null() { return Put(nullptr); }
    bool boolean(bool Value) { return Put(Value); }
    bool number_integer(json::number_integer_t Value) { return Put(Value); }
    bool number_unsigned(json::number_unsigned_t Value) { return Put(Value); }
    // The library also reports an integer too large for 64 bits here, so that one keeps its digits
    // too.
    bool number_float(json::number_float_t, const std::string& Text)
    {
        return Put(json::binary(std::vector<uint8_t>(Text.begin(), Text.end()), JsonRawNumberSubtype));
    }
    bool string(std::string& Value) { return Put(std::move(Value)); }
    bool binary(json::binary_t&) { return false; }
    bool start_object(size_t) { return Open(json::value_t::object); }
    bool key(std::string& Name)
    {
        // Adds the member as null or finds the existing one, so of two members with the same name
        // the last value wins.
        member_ = &(*open_.back())[Name];
        return true;
    }
    bool end_object() { return Close(); }
    bool start_array(size_t) { return Open(json::value_t::array); }
    bool end_array() { return Close(); }
    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Returns where the value now lives, because Open needs the address to put children into. The
    // addresses in open_ stay valid: an array grows only while it is the innermost open container,
    // so none of its elements is open when they move.
    json* Place(json Value)
    {
        if (open_.empty()) {
            root_ = std::move(Value);
            return &root_;
        }
        if (open_.back()->is_array()) {
            open_.back()->push_back(std::move(Value));
            return &open_.back()->back();
        }
        *member_ = std::move(Value);
        return member_;
    }
    bool Put(json Value)
    {
        Place(std::move(Value));
        return true;
    }
    bool Open(json::value_t Kind)
    {
        // The root container counts as one level: 256 open containers are accepted, the 257th
        // stops the parse.
        if (open_.size() >= JsonMaxDepth) return false;
        open_.push_back(Place(json(Kind)));
        return true;
    }
    bool Close()
    {
        open_.pop_back();
        return true;
    }

    json& root_;
    std::vector<json*> open_;
    json* member_ = nullptr;
};

// Writes compact JSON with the members in the library's key order, not the document's: {"b": 1.50,
// "a": 2} gives {"a":2,"b":1.50}. The recursion goes as deep as the tree, which JsonMaxDepth
// bounds.
void JsonAppendText(const json& Node, std::string& Out)
{
    if (JsonIsRawNumber(Node)) {
        Out += JsonRawNumberText(Node);
    } else if (Node.is_object()) {
        Out += '{';
        bool first = true;
        for (const auto& [name, member] : Node.items()) {
            if (!first) Out += ',';
            first = false;
            Out += json(name).dump();
            Out += ':';
            JsonAppendText(member, Out);
        }
        Out += '}';
    } else if (Node.is_array()) {
        Out += '[';
        for (size_t i = 0; i < Node.size(); ++i) {
            if (i > 0) Out += ',';
            JsonAppendText(Node[i], Out);
        }
        Out += ']';
    } else {
        Out += Node.dump();
    }
}

// The member's text as GetRawUtf8 gives it.
std::string JsonValueText(const json& Node)
{
    if (Node.is_null()) return {};
    // A string comes back without quotes or escapes; strings inside an object or array keep them.
    if (Node.is_string()) return Node.get_ref<const std::string&>();
    std::string text;
    JsonAppendText(Node, text);
    return text;
}

bool JsonIntegerText(std::string_view Text, int64_t& Value)
{
    const std::string t = Trim(Text);
    if (t.empty()) return false;
    size_t i = (t[0] == '-' || t[0] == '+') ? 1 : 0;
    if (i == t.size()) return false;
    unsigned long long magnitude = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < '0' || t[i] > '9') return false;
        const unsigned digit = static_cast<unsigned>(t[i] - '0');
        // Tests before multiplying whether magnitude * 10 + digit would pass 2^63, the magnitude
        // of the lowest int64. After 922337203685477580 a digit 8 is accepted and a 9 refused; a
        // positive 2^63 is refused after the loop.
        if (magnitude > (static_cast<unsigned long long>(std::numeric_limits<int64_t>::max()) + 1 - digit) / 10)
            return false;
        magnitude = magnitude * 10 + digit;
    }
    const bool negative = t[0] == '-';
    if (!negative && magnitude > static_cast<unsigned long long>(std::numeric_limits<int64_t>::max())) return false;
    // The subtraction is unsigned because negating 2^63 as a signed value would overflow; it wraps
    // to the bits of the lowest int64.
    Value = negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
    return true;
}

// A fractional number becomes the nearest integer (halves to even), as the runtime's variant
// conversion does.
bool JsonFloatToInt64(double Number, int64_t& Value)
{
    const double rounded = std::nearbyint(Number);
    // The upper bound is excluded because 2^63 itself does not fit an int64. Within the range, 2.5
    // gives 2 and 3.5 gives 4.
    if (!std::isfinite(rounded) || rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) return false;
    Value = static_cast<int64_t>(rounded);
    return true;
}

int64_t JsonToInt64(const json& Node)
{
    int64_t value = 0;
    // is_number_integer also holds for unsigned nodes, so these are left to the range check below.
    if (Node.is_number_integer() && !Node.is_number_unsigned()) return Node.get<int64_t>();
    if (Node.is_number_unsigned()) {
        const uint64_t u = Node.get<uint64_t>();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return static_cast<int64_t>(u);
        throw Exception("Number " + std::to_string(u) + " is out of the integer range");
    }
    if (Node.is_boolean()) return Node.get<bool>() ? 1 : 0;
    if (JsonIsRawNumber(Node) || Node.is_string()) {
        const std::string text = JsonValueText(Node);
        double number = 0;
        // The integer reading comes first because a double would round large values:
        // "9007199254740993" stays exact. "1.5e3" fails it and becomes 1500 through the double.
        if (JsonIntegerText(text, value)) return value;
        if (TryStrToFloat(Trim(text), number) && JsonFloatToInt64(number, value)) return value;
        throw Exception("'" + text + "' is not a valid integer value");
    }
    throw Exception("A JSON " + std::string(Node.type_name()) + " is not an integer value");
}

bool JsonToBoolean(const json& Node)
{
    if (Node.is_boolean()) return Node.get<bool>();
    if (Node.is_number_integer()) return Node.get<int64_t>() != 0;
    if (JsonIsRawNumber(Node) || Node.is_string()) {
        const std::string text = Trim(JsonValueText(Node));
        double number = 0;
        if (SameText(text, "true")) return true;
        if (SameText(text, "false")) return false;
        // Any non-zero number is true, so "0.5" is true and "0.0" false.
        if (TryStrToFloat(text, number)) return number != 0;
        throw Exception("'" + text + "' is not a valid boolean value");
    }
    throw Exception("A JSON " + std::string(Node.type_name()) + " is not a boolean value");
}

}  // namespace

// Malformed text, extra text after the value, nesting too deep and the literal null all give a
// null value, so callers cannot tell them apart.
TJsonValue TJsonValue::Parse(std::string_view Text)
{
    auto root = std::make_shared<json>();
    TJsonTreeBuilder builder(*root);
    bool parsed = false;
    try {
        parsed = json::sax_parse(Text.begin(), Text.end(), &builder);
    } catch (const std::exception&) {
        parsed = false;
    }
    if (!parsed) return {};
    return TJsonValue(std::move(root));
}

bool TJsonValue::IsNull() const { return !node_ || node_->is_null(); }
bool TJsonValue::IsObject() const { return node_ && node_->is_object(); }
bool TJsonValue::IsArray() const { return node_ && node_->is_array(); }
size_t TJsonValue::Count() const { return IsArray() ? node_->size() : 0; }

TJsonValue TJsonValue::Item(size_t Index) const
{
    // Count is 0 for anything but an array, so this one test also covers other kinds of value and
    // an empty node_.
    if (Index >= Count()) return {};
    // Shares the document; the element lives as long as any value of it.
    return TJsonValue(std::shared_ptr<const json>(node_, &(*node_)[Index]));
}

// hasData_ is computed from value_, since Value has been moved from by then; value_ therefore has
// to stay declared before hasData_.
TJsonObject::TJsonObject(std::string Path, TJsonValue Value)
    : path_(std::move(Path)), value_(std::move(Value)), hasData_(value_.IsObject() || value_.IsArray())
{
}

std::string JsonMemberPath(std::string_view Path, std::string_view Name)
{
    std::string path(Path);
    if (path.empty() || path.back() != '/') path += '/';
    return path + std::string(Name);
}

std::string JsonQuoted(std::string_view Text)
{
    return json(std::string(Text)).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string TJsonObject::MemberPath(std::string_view Name) const { return JsonMemberPath(path_, Name); }

const nlohmann::json* TJsonObject::FindMember(std::string_view Name) const
{
    // An array counts as data in HasData but has no named members, so the lookup ends here.
    if (!value_.IsObject()) return nullptr;
    const json& object = *value_.node_;
    if (auto exact = object.find(Name); exact != object.end()) return &*exact;
    // Runs in the library's key order, capitals first: asked for "id" with "Id" and "ID" present,
    // it returns "ID".
    for (auto it = object.begin(); it != object.end(); ++it)
        if (SameText(it.key(), Name)) return &*it;
    return nullptr;
}

bool TJsonObject::GetValue(std::string_view Name, TJsonValue& Value) const
{
    const json* member = FindMember(Name);
    if (member == nullptr || member->is_null()) return false;
    Value = TJsonValue(std::shared_ptr<const json>(value_.node_, member));
    return true;
}

bool TJsonObject::GetBoolean(std::string_view Name, bool& Value) const
{
    // Set before the lookup, so that a false return and a throw both leave false.
    Value = false;
    const json* member = FindMember(Name);
    if (member == nullptr || member->is_null()) return false;
    try {
        Value = JsonToBoolean(*member);
    } catch (const std::exception& e) {
        throw EJsonParseException(MemberPath(Name), e.what());
    }
    return true;
}

bool TJsonObject::GetInt64(std::string_view Name, int64_t& Value) const
{
    Value = 0;
    const json* member = FindMember(Name);
    if (member == nullptr || member->is_null()) return false;
    try {
        Value = JsonToInt64(*member);
    } catch (const std::exception& e) {
        throw EJsonParseException(MemberPath(Name), e.what());
    }
    return true;
}

bool TJsonObject::GetRawUtf8(std::string_view Name, std::string& Value) const
{
    Value.clear();
    const json* member = FindMember(Name);
    if (member == nullptr) return false;
    Value = JsonValueText(*member);
    return true;
}

bool TJsonObject::GetDouble(std::string_view Name, double& Value) const
{
    Value = 0;
    std::string text;
    // A null member arrives as empty text and leaves 0; a boolean arrives as "true" or "false" and
    // is refused below as no number.
    if (!GetRawUtf8(Name, text)) return false;
    // A reply whose number is none is refused as a whole by the caller, which reports it once;
    // a substitute value would be stored as if the service had sent it.
    if (!text.empty() && !TryStrToFloat(text, Value)) {
        Value = 0;
        throw EJsonParseException(MemberPath(Name), "'" + text + "' is not a number");
    }
    return true;
}

bool TJsonObject::GetString(std::string_view Name, std::string& Value) const
{
    Value.clear();
    const json* member = FindMember(Name);
    if (member == nullptr || member->is_null()) return false;
    Value = Utf8ToAnsi(JsonValueText(*member));
    return true;
}

}  // namespace orbenta
