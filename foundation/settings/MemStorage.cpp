#include "foundation/settings/MemStorage.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <memory>

#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/DynamicLibrary.h"

namespace orbenta {

namespace {

// What an unreadable float reads as, so that it stands out from any default.
constexpr double UnreadableMemFloat = 1.7e308;

void SetUpNameList(TStringList& list)
{
    list.SetCaseSensitive(false);
    list.SetDuplicates(TDuplicates::dupError);
    list.SetSorted(true);
}

// ---- Binary form ----

void WriteInt32(TStream& stream, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    const uint8_t bytes[4] = {static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8),
                              static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 24)};
    stream.WriteBuffer(bytes, 4);
}

int32_t ReadInt32(TStream& stream)
{
    uint8_t bytes[4];
    stream.ReadBuffer(bytes, 4);
    return static_cast<int32_t>(uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
                                uint32_t{bytes[3]} << 24);
}

void WriteWideText(TStream& stream, const std::string& text)
{
    const std::u16string units = Utf8ToUtf16(text);
    if (units.size() > static_cast<size_t>(INT32_MAX)) throw EWriteError();
    WriteInt32(stream, static_cast<int32_t>(units.size()));
    std::string bytes(units.size() * 2, '\0');
    for (size_t i = 0; i < units.size(); ++i) {
        bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
}

std::string ReadWideText(TStream& stream)
{
    const int32_t count = ReadInt32(stream);
    if (count < 1) return {};
    const int64_t byteCount = int64_t{count} * 2;
    std::string bytes;
    const int64_t size = stream.Size();
    if (size >= 0) {
        // Check the declared length against what is left before allocating for it.
        if (byteCount > size - stream.Position()) throw EReadError();
        bytes.resize(static_cast<size_t>(byteCount));
        stream.ReadBuffer(bytes.data(), byteCount);
    } else {
        // A stream of unknown size (a connection): memory grows only with the bytes that really
        // arrive, so a corrupt count ends in "Stream read error", not in a 4 GiB allocation.
        constexpr int64_t chunk = 64 * 1024;
        while (static_cast<int64_t>(bytes.size()) < byteCount) {
            const int64_t n = std::min(chunk, byteCount - static_cast<int64_t>(bytes.size()));
            const size_t at = bytes.size();
            bytes.resize(at + static_cast<size_t>(n));
            stream.ReadBuffer(bytes.data() + at, n);
        }
    }
    std::u16string units(static_cast<size_t>(count), u'\0');
    for (size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                         static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
    }
    return Utf16ToUtf8(units);
}

// ---- XML form ----

// libxml2 is loaded where an XML form is first read: the program's start reads none.
#define OB_LIBXML_ENTRIES(X)                   \
    X(InitParser, xmlInitParser)               \
    X(NewParserCtxt, xmlNewParserCtxt)         \
    X(CtxtReadMemory, xmlCtxtReadMemory)       \
    X(CtxtGetLastError, xmlCtxtGetLastError)   \
    X(DocGetRootElement, xmlDocGetRootElement) \
    X(FreeDoc, xmlFreeDoc)                     \
    X(FreeParserCtxt, xmlFreeParserCtxt)
OB_SYSTEM_LIBRARY(TXmlEntries, LibXmlEntries, OB_LIBXML2_PATH, OB_LIBXML_ENTRIES)

// The parser is set up once, after the first load (again on the next call when that failed).
const TXmlEntries& LibXml()
{
    static const bool initialised = (LibXmlEntries().InitParser(), true);
    (void)initialised;
    return LibXmlEntries();
}

struct XmlDocFree {
    void operator()(xmlDoc* doc) const { LibXml().FreeDoc(doc); }
};
struct XmlParserFree {
    void operator()(xmlParserCtxt* parser) const { LibXml().FreeParserCtxt(parser); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocFree>;

std::string NodeNameOf(const xmlNode* node) { return node->name ? reinterpret_cast<const char*>(node->name) : ""; }

// Parses well-formed XML only: an undeclared entity, a lone "&", a repeated attribute, a second
// root, a raw control character or ill-formed UTF-8 raise "Invalid XML: <reason> at line <n>".
// Nothing is fetched (no DTD loading, no network), and no entity is substituted: a reference to
// a declared entity stays a reference node, and libxml2's own checks bound the work the parser
// spends on entity declarations.
XmlDocPtr ParseWellFormedXml(std::string_view text)
{
    if (text.size() > static_cast<size_t>(INT_MAX)) throw Exception("Invalid XML: the text is too large");
    const TXmlEntries& xml = LibXml();
    std::unique_ptr<xmlParserCtxt, XmlParserFree> parser(xml.NewParserCtxt());
    if (!parser) throw EOutOfMemory();
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    XmlDocPtr doc(xml.CtxtReadMemory(parser.get(), text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                     options));
    if (!doc || !parser->wellFormed) {
        const xmlError* error = xml.CtxtGetLastError(parser.get());
        std::string reason = error && error->message ? Trim(error->message) : std::string("not well-formed");
        throw Exception(Format("Invalid XML: %s at line %d", reason, error ? error->line : 0));
    }
    return doc;
}

// The node name a DOM gives: the tag of an element, "#text", "#comment" ... for the others.
std::string DomNodeName(const xmlNode* node)
{
    switch (node->type) {
    case XML_TEXT_NODE: return "#text";
    case XML_CDATA_SECTION_NODE: return "#cdata-section";
    case XML_COMMENT_NODE: return "#comment";
    case XML_DOCUMENT_NODE: return "#document";
    default: return NodeNameOf(node);
    }
}

bool IsElementNamed(const xmlNode* node, std::string_view name)
{
    return node != nullptr && node->type == XML_ELEMENT_NODE && SameText(NodeNameOf(node), name);
}

// Text between elements that only lays the document out.
bool IsLayoutText(const xmlNode* node)
{
    if (node->type != XML_TEXT_NODE) return false;
    for (const xmlChar* p = node->content; p && *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return false;
    }
    return true;
}

// The text of a node: a reference to a declared entity is kept as the reference itself, never
// expanded, so no declaration can make a short text long.
void AppendText(const xmlNode* node, std::string& text)
{
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        if (node->content) text += reinterpret_cast<const char*>(node->content);
    } else if (node->type == XML_ENTITY_REF_NODE) {
        text += "&" + NodeNameOf(node) + ";";
    }
}

// The text of all text and CDATA nodes below element, in document order (the DOM's text).
std::string ElementText(const xmlNode* element)
{
    std::string text;
    const xmlNode* node = element->children;
    while (node) {
        AppendText(node, text);
        if (node->type == XML_ELEMENT_NODE && node->children) {
            node = node->children;
            continue;
        }
        while (node != element && !node->next) node = node->parent;
        if (node == element) break;
        node = node->next;
    }
    return text;
}

// An attribute's value, empty when the element has none.
std::string AttributeValue(const xmlNode* element, const char* name)
{
    std::string value;
    for (const xmlAttr* attribute = element->properties; attribute; attribute = attribute->next) {
        if (attribute->name == nullptr || std::string_view(reinterpret_cast<const char*>(attribute->name)) != name)
            continue;
        for (const xmlNode* part = attribute->children; part; part = part->next) AppendText(part, value);
        break;
    }
    return value;
}

// Whether XML 1.0 can carry the text: well-formed UTF-8 without control characters other than
// tab, line feed and carriage return, and without U+FFFE and U+FFFF.
bool IsXmlText(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') return false;
    }
    if (text.find("\xEF\xBF\xBE") != std::string_view::npos || text.find("\xEF\xBF\xBF") != std::string_view::npos) {
        return false;
    }
    return Utf16ToUtf8(Utf8ToUtf16(text)) == text;
}

struct TStringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

// ---- TMemStorage ----

TMemStorage::TMemStorage()
{
    SetUpNameList(sections_);
    SetUpNameList(subStorages_);
}

TMemStorage::~TMemStorage()
{
    Clear();
}

HRESULT TMemStorage::QueryInterface(const TGUID& iid, void** obj)
{
    return QueryInterfaceOf<ISettingsStorage, IMemStorageXml, IMemStorageStream>(this, iid, obj);
}

void TMemStorage::Clear()
{
    for (int i = 0; i < sections_.Count(); ++i) delete sections_.Objects(i);
    sections_.Clear();
    // Detach first: a release may run a sub-storage's destructor.
    TStringList subs(subStorages_);
    subStorages_.Clear();
    for (int i = 0; i < subs.Count(); ++i) static_cast<TMemStorage*>(subs.Objects(i))->_Release();
}

TMemStorageSection* TMemStorage::FindSection(const std::string& Section) const
{
    int index = 0;
    if (!sections_.Find(Section, index)) return nullptr;
    return static_cast<TMemStorageSection*>(sections_.Objects(index));
}

TMemStorageSection* TMemStorage::OpenSection(const std::string& Section)
{
    if (TMemStorageSection* section = FindSection(Section)) return section;
    auto section = std::make_unique<TMemStorageSection>(Section);
    sections_.AddObject(Section, section.get());
    return section.release();
}

void TMemStorage::WriteString(const std::string& Section, const std::string& Ident, const std::string& Value)
{
    if (Ident.empty()) return;
    OpenSection(Section)->Lines().SetValue(Ident, Value);
}

std::string TMemStorage::ReadString(const std::string& Section, const std::string& Ident, const std::string& Default)
{
    const TMemStorageSection* section = FindSection(Section);
    if (!section) return Default;
    const int index = section->Lines().IndexOfName(Ident);
    return index < 0 ? Default : section->Lines().ValueFromIndex(index);
}

void TMemStorage::WriteInteger(const std::string& Section, const std::string& Ident, int32_t Value)
{
    WriteString(Section, Ident, IntToStr(Value));
}

int32_t TMemStorage::ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default)
{
    const std::string text = ReadString(Section, Ident, IntToStr(Default));
    if (text.empty()) return 0;
    return StrToInt(text);
}

void TMemStorage::WriteFloat(const std::string& Section, const std::string& Ident, double Value)
{
    WriteString(Section, Ident, FloatToStrDot(Value));
}

double TMemStorage::ReadFloat(const std::string& Section, const std::string& Ident, double Default)
{
    // A missing value gives Default itself, not Default sent through its text (which would
    // lose digits, and turn an infinite default into an error report).
    if (!ValueExists(Section, Ident)) return Default;
    const std::string text = ReadString(Section, Ident, std::string());
    if (text.empty()) return 0;
    return StrToFloatDotDef(text, UnreadableMemFloat);
}

void TMemStorage::WriteBool(const std::string& Section, const std::string& Ident, bool Value)
{
    WriteString(Section, Ident, Value ? "1" : "0");
}

bool TMemStorage::ReadBool(const std::string& Section, const std::string& Ident, bool Default)
{
    return ReadString(Section, Ident, Default ? "1" : "0") == "1";
}

void TMemStorage::ReadSection(const std::string& Section, TStrings& Strings)
{
    Strings.Clear();
    const TMemStorageSection* section = FindSection(Section);
    if (!section) return;
    for (int i = 0; i < section->Lines().Count(); ++i) Strings.Add(section->Lines().Names(i));
}

void TMemStorage::ReadSectionValues(const std::string& Section, TStrings& Strings)
{
    Strings.Clear();
    const TMemStorageSection* section = FindSection(Section);
    if (!section) return;
    for (int i = 0; i < section->Lines().Count(); ++i) Strings.Add(section->Lines()[i]);
}

void TMemStorage::EraseSection(const std::string& Section)
{
    int index = 0;
    if (!sections_.Find(Section, index)) return;
    delete sections_.Objects(index);
    sections_.Delete(index);
}

bool TMemStorage::ValueExists(const std::string& Section, const std::string& Ident)
{
    const TMemStorageSection* section = FindSection(Section);
    return section && section->Lines().IndexOfName(Ident) >= 0;
}

IntfPtr<ISettingsStorage> TMemStorage::GetSubSettings(const std::string& Name)
{
    int index = 0;
    if (subStorages_.Find(Name, index)) {
        return IntfPtr<ISettingsStorage>(static_cast<TMemStorage*>(subStorages_.Objects(index)));
    }
    IntfPtr<ISettingsStorage> sub = MakeIntf<TMemStorage>();
    subStorages_.AddObject(Name, static_cast<TMemStorage*>(sub.get()));
    sub->_AddRef();  // the list's reference
    return sub;
}

void TMemStorage::ReadSections(TStrings& Strings)
{
    Strings.Clear();
    for (int i = 0; i < sections_.Count(); ++i) Strings.Add(sections_[i]);
}

void TMemStorage::DeleteKey(const std::string& Section, const std::string& Ident)
{
    TMemStorageSection* section = FindSection(Section);
    if (!section) return;
    const int index = section->Lines().IndexOfName(Ident);
    if (index >= 0) section->Lines().Delete(index);
}

// ---- Binary form ----

void TMemStorage::LoadFromStream(TStream& Stream)
{
    Clear();
    ReadStorage(Stream, 0);
}

void TMemStorage::ReadStorage(TStream& Stream, int Depth)
{
    const int32_t sectionCount = ReadInt32(Stream);
    for (int32_t i = 0; i < sectionCount; ++i) {
        const std::string name = ReadWideText(Stream);
        auto owned = std::make_unique<TMemStorageSection>(name);
        TMemStorageSection* section = owned.get();
        sections_.AddObject(name, section);
        owned.release();
        const int32_t lineCount = ReadInt32(Stream);
        for (int32_t j = 0; j < lineCount; ++j) section->Lines().Add(ReadWideText(Stream));
    }
    const int32_t subCount = ReadInt32(Stream);
    if (subCount > 0 && Depth >= MaxSubStorageDepth) {
        throw EReadError(Format("Settings storage nested deeper than %d levels", MaxSubStorageDepth));
    }
    for (int32_t i = 0; i < subCount; ++i) {
        const std::string name = ReadWideText(Stream);
        IntfPtr<ISettingsStorage> holder = MakeIntf<TMemStorage>();
        auto* sub = static_cast<TMemStorage*>(holder.get());
        subStorages_.AddObject(name, sub);
        sub->_AddRef();  // the list's reference
        sub->ReadStorage(Stream, Depth + 1);
    }
}

void TMemStorage::SaveToStream(TStream& Stream)
{
    WriteInt32(Stream, sections_.Count());
    for (int i = 0; i < sections_.Count(); ++i) {
        const auto* section = static_cast<const TMemStorageSection*>(sections_.Objects(i));
        WriteWideText(Stream, sections_[i]);
        WriteInt32(Stream, section->Lines().Count());
        for (int j = 0; j < section->Lines().Count(); ++j) WriteWideText(Stream, section->Lines()[j]);
    }
    WriteInt32(Stream, subStorages_.Count());
    for (int i = 0; i < subStorages_.Count(); ++i) {
        WriteWideText(Stream, subStorages_[i]);
        static_cast<TMemStorage*>(subStorages_.Objects(i))->SaveToStream(Stream);
    }
}

// ---- XML form ----

void TMemStorage::LoadFromXml(const std::string& Text)
{
    if (Trim(Text).empty()) return;
    std::string_view text = Text;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

    const XmlDocPtr doc = ParseWellFormedXml(text);
    const xmlNode* root = LibXml().DocGetRootElement(doc.get());
    if (!IsElementNamed(root, "SettingsStorage")) throw Exception("Not a settings storage XML file");

    Clear();
    const xmlNode* sections = nullptr;
    for (const xmlNode* child = root->children; child; child = child->next) {
        if (IsElementNamed(child, "Sections")) {
            sections = child;
            break;
        }
    }
    for (const xmlNode* section = sections ? sections->children : nullptr; section; section = section->next) {
        if (IsLayoutText(section)) continue;
        if (!IsElementNamed(section, "Section")) {
            throw Exception(Format("Expected a 'section' node, but encountered a '%s' node", DomNodeName(section)));
        }
        const std::string sectionName = AttributeValue(section, "name");
        if (sectionName.empty()) continue;
        for (const xmlNode* item = section->children; item; item = item->next) {
            if (IsLayoutText(item)) continue;
            if (!IsElementNamed(item, "Item")) {
                throw Exception(Format("Expected an 'item' node, but encountered a '%s' node", DomNodeName(item)));
            }
            const std::string itemName = AttributeValue(item, "name");
            // A section's lines are name=value, split at the first "=": a name holding "=" names
            // no key the storage can keep (it would come back as another key with another value).
            if (itemName.empty() || itemName.find('=') != std::string::npos) continue;
            const std::string value = ElementText(item);
            if (!value.empty()) WriteString(sectionName, itemName, value);
        }
    }
}

void TMemStorage::CheckXmlTexts() const
{
    for (int i = 0; i < sections_.Count(); ++i) {
        const std::string& name = sections_[i];
        if (!IsXmlText(name)) {
            throw Exception(Format("The name of section '%s' cannot be written as XML", name));
        }
        const auto* section = static_cast<const TMemStorageSection*>(sections_.Objects(i));
        for (int j = 0; j < section->Lines().Count(); ++j) {
            if (!IsXmlText(section->Lines()[j])) {
                throw Exception(Format("Item '%s' of section '%s' cannot be written as XML",
                                       section->Lines().Names(j), name));
            }
        }
    }
}

void TMemStorage::SaveToXml(std::string& Text)
{
    CheckXmlTexts();

    pugi::xml_document doc;
    pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = doc.append_child("SettingsStorage");
    root.append_attribute("version") = "1.0";
    if (sections_.Count() > 0) {
        pugi::xml_node sectionsNode = root.append_child("Sections");
        for (int i = 0; i < sections_.Count(); ++i) {
            const auto* section = static_cast<const TMemStorageSection*>(sections_.Objects(i));
            pugi::xml_node sectionNode = sectionsNode.append_child("Section");
            sectionNode.append_attribute("name") = sections_[i].c_str();
            const TStringList& lines = section->Lines();
            for (int j = 0; j < lines.Count(); ++j) {
                const size_t separator = lines[j].find('=');
                if (separator == std::string::npos) continue;  // holds no key
                pugi::xml_node item = sectionNode.append_child("Item");
                item.append_attribute("name") = lines[j].substr(0, separator).c_str();
                const std::string value = lines[j].substr(separator + 1);
                if (!value.empty()) item.append_child(pugi::node_pcdata).set_value(value.c_str());
            }
        }
    }

    TStringWriter writer;
    doc.save(writer, "\t", pugi::format_indent, pugi::encoding_utf8);
    // pugixml escapes carriage returns in attributes but not in text, where a reader would turn
    // CR LF into LF; the formatter itself only writes LF, so every CR here belongs to a value.
    Text = StringReplace(writer.text, "\r", "&#13;", rfReplaceAll);
}

}  // namespace orbenta
