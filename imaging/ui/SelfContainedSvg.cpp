#include "imaging/ui/SelfContainedSvg.h"

#include <QBuffer>
#include <QByteArray>
#include <QImageReader>
#include <pugixml.hpp>

#include <cstring>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

[[noreturn]] void RefuseReference(const std::string& where)
{
    throw Exception(Format("the SVG refers outside itself (%s)", where));
}

std::string_view LocalName(std::string_view name)
{
    const size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool IsBase64Text(std::string_view text)
{
    for (const char c : text) {
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '+' && c != '/' && c != '=' && c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return false;
    }
    return true;
}

// A PNG or JPEG picture in a base64 data URL. Qt's renderer decodes what follows the last
// "base64," and picks the reader by the bytes, so the payload must be plain base64 (no second
// "base64,") and its bytes must be what Qt itself reads as PNG or JPEG: any other format (an SVG
// among them) could refer to files of its own.
bool IsInlinePicture(std::string_view href)
{
    constexpr std::string_view kPrefixes[] = {"data:image/png;base64,", "data:image/jpeg;base64,",
                                              "data:image/jpg;base64,"};
    for (const std::string_view prefix : kPrefixes) {
        if (!href.starts_with(prefix)) continue;
        const std::string_view payload = href.substr(prefix.size());
        if (!IsBase64Text(payload)) return false;
        QByteArray bytes = QByteArray::fromBase64(QByteArray(payload.data(), static_cast<qsizetype>(payload.size())));
        QBuffer device(&bytes);
        device.open(QIODevice::ReadOnly);
        const QByteArray format = QImageReader::imageFormat(&device);
        return format == "png" || format == "jpeg";
    }
    return false;
}

// Every url(...) of the text names an element of the document.
bool UrlsAreLocal(std::string_view text)
{
    const std::string lower = LowerCase(text);
    for (size_t at = lower.find("url("); at != std::string::npos; at = lower.find("url(", at + 4)) {
        size_t target = at + 4;
        while (target < lower.size() && (lower[target] == ' ' || lower[target] == '\t' || lower[target] == '\n' ||
                                          lower[target] == '\r' || lower[target] == '"' || lower[target] == '\''))
            ++target;
        if (target >= lower.size() || lower[target] != '#') return false;
    }
    return true;
}

// Style text: local urls only, no escapes (which could spell url or import otherwise) and no
// imported style sheets.
bool IsLocalStyle(std::string_view text)
{
    return UrlsAreLocal(text) && text.find('\\') == std::string_view::npos &&
           LowerCase(text).find("@import") == std::string::npos;
}

std::string StyleText(const pugi::xml_node& style)
{
    std::string text;
    for (const pugi::xml_node& child : style.children())
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
    return text;
}

void CheckElement(const pugi::xml_node& element)
{
    const std::string_view name = LocalName(element.name());
    for (const pugi::xml_attribute& attribute : element.attributes()) {
        const std::string_view attributeName = attribute.name();
        const std::string_view value = attribute.value();
        const std::string where = Format("%s of <%s>", std::string(attributeName), std::string(element.name()));
        if (attributeName == "xml:base") RefuseReference(where);
        if (LocalName(attributeName) == "href") {
            const bool allowed = name == "image" ? IsInlinePicture(value) : value.starts_with('#');
            if (!allowed) RefuseReference(where);
        }
        if (!UrlsAreLocal(value)) RefuseReference(where);
        if (LocalName(attributeName) == "style" && !IsLocalStyle(value)) RefuseReference(where);
    }
    if (name == "style" && !IsLocalStyle(StyleText(element))) RefuseReference("<style>");
}

struct TChecker : pugi::xml_tree_walker {
    bool for_each(pugi::xml_node& node) override
    {
        switch (node.type()) {
        case pugi::node_element: CheckElement(node); break;
        case pugi::node_doctype: RefuseReference("document type declaration");
        case pugi::node_pi: RefuseReference("processing instruction");
        default: break;
        }
        return true;
    }
};

struct TStringWriter : pugi::xml_writer {
    std::string text;
    void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

}  // namespace

std::string SelfContainedSvg(std::string_view Svg)
{
    pugi::xml_document document;
    // Whitespace-only text is kept: inside a <text> it is drawn.
    const unsigned options = pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_doctype | pugi::parse_pi;
    const pugi::xml_parse_result parsed = document.load_buffer(Svg.data(), Svg.size(), options, pugi::encoding_utf8);
    if (!parsed) throw Exception(Format("the SVG is not well-formed (%s)", parsed.description()));
    TChecker checker;
    document.traverse(checker);
    TStringWriter writer;
    document.save(writer, "", pugi::format_raw, pugi::encoding_utf8);
    return writer.text;
}

}  // namespace orbenta
