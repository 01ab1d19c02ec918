// The converter's SVG before the renderer sees it: what the converter writes passes unchanged in
// meaning, every way of reaching outside the document is refused.
#include "imaging/ui/SelfContainedSvg.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <string>

#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

std::string Base64Of(const QByteArray& bytes) { return bytes.toBase64().toStdString(); }

// Encodes a real picture, because the inline cases turn on what the bytes hold and not just on the
// prefix in front of them. The buffer writes into the byte array, which is read once the picture
// has been saved.
std::string PngBase64()
{
    QImage picture(2, 2, QImage::Format_RGB888);
    picture.fill(Qt::red);
    QByteArray bytes;
    QBuffer device(&bytes);
    device.open(QIODevice::WriteOnly);
    picture.save(&device, "PNG");
    return Base64Of(bytes);
}

// The body goes in as it stands, without escaping, so a case can bring any markup. The root
// declares the xlink prefix for all bodies; a case with another prefix has to declare it itself.
std::string Svg(const std::string& body)
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" width="10" )"
           R"(height="10">)" +
           body + "</svg>";
}

class SelfContainedSvgTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt keeps referring to argc and argv for as long as the application object lives, so they
        // are static. The object is created only if there is none, since a process may hold just
        // one, and it stays for later suites.
        static int argc = 1;
        static char name[] = "imaging_ui_tests";
        static char* argv[] = {name, nullptr};
        if (QGuiApplication::instance() == nullptr) new QGuiApplication(argc, argv);
    }
};

// What libemf2svg writes: inline pictures, references to its own definitions and clip paths,
// texts in CDATA sections (split where a text holds "]]>").
TEST_F(SelfContainedSvgTest, KeepsWhatTheConverterWrites)
{
    // The literals with the ~ delimiter hold a bracket followed by a quote, which would end a
    // plain raw string. The second url has a blank and quotes around its fragment: this spelling
    // also counts as a reference into the document.
    const std::string svg = Svg(
        R"(<defs><clipPath id="clip-1"><path d="M 0 0 L 5 5"/></clipPath>)"
        R"(<image id="img-1" x="0" y="0" width="2" height="2" xlink:href="data:image/png;base64,)" +
        PngBase64() +
        R"("/></defs><use id="img-1-ign" xlink:href="#img-1"/>)"
        R"~(<path d="M 0 0" clip-path="url(#clip-1)" style="fill:url( '#img-1-ref');"/>)~"
        R"(<text x="1" y="1"><![CDATA[a ]]]]><![CDATA[> b]]></text><text> </text>)");
    // The result is written anew and need not match the input byte for byte, so the checks look
    // for single fragments.
    const std::string checked = SelfContainedSvg(svg);
    EXPECT_NE(checked.find("xlink:href=\"#img-1\""), std::string::npos);
    EXPECT_NE(checked.find("data:image/png;base64,"), std::string::npos);
    EXPECT_NE(checked.find("<text> </text>"), std::string::npos);  // drawn spaces stay
    // Written anew, the text still reads "a ]]> b".
    EXPECT_NE(checked.find("<![CDATA[a ]]]]><![CDATA[> b]]>"), std::string::npos);
}

TEST_F(SelfContainedSvgTest, RefusesEveryReferenceOutsideTheDocument)
{
    // A picture that Qt reads as SVG, which would load its own files.
    const std::string nestedSvg = Svg(R"(<image xlink:href="/x.png"/>)");
    // The media type says PNG but the bytes are SVG text, so this case is refused only if the
    // content is examined and the label is not believed.
    const std::string svgInPng = "data:image/png;base64," + Base64Of(QByteArray(nestedSvg.c_str()));
    // The last member is the place the message must name: the attribute with its prefix as written
    // in the document, then the element. That is why the same target is reported as xlink:href in
    // one case and q:href in another.
    const struct {
        const char* name;
        std::string body;
        const char* where;
    } cases[] = {
        {"absolute path", R"(<image xlink:href="/etc/hostname" width="5" height="5"/>)", "xlink:href of <image>"},
        {"relative path", R"(<image xlink:href="x.png"/>)", "xlink:href of <image>"},
        {"file URL", R"(<image xlink:href="file:///tmp/x.png"/>)", "xlink:href of <image>"},
        {"web address", R"(<image xlink:href="http://example.invalid/x.png"/>)", "xlink:href of <image>"},
        {"fragment on an image (read as a file name)", R"(<image xlink:href="#x"/>)", "xlink:href of <image>"},
        {"leading space before data", R"(<image xlink:href=" data:image/png;base64,AAAA"/>)", "xlink:href of <image>"},
        {"SVG as inline picture", "<image xlink:href=\"" + svgInPng + "\"/>", "xlink:href of <image>"},
        {"second base64 part", "<image xlink:href=\"data:image/png;base64," + PngBase64() + ",base64,AAAA\"/>",
         "xlink:href of <image>"},
        {"other prefix", R"(<image q:href="/x.png" xmlns:q="http://www.w3.org/1999/xlink"/>)", "q:href of <image>"},
        {"plain href", R"(<use href="other.svg#a"/>)", "href of <use>"},
        {"document elsewhere", R"(<use xlink:href="other.svg#a"/>)", "xlink:href of <use>"},
        {"CSS url in style", R"~(<rect style="fill:url(/x.svg#p)"/>)~", "style of <rect>"},
        {"url in an attribute", R"~(<rect fill="URL( x.svg#p)"/>)~", "fill of <rect>"},
        {"CSS escape", R"~(<rect style="fill:u\72l(x)"/>)~", "style of <rect>"},
        {"style sheet url", R"(<style>rect { fill: url(x.svg#p) }</style>)", "<style>"},
        {"imported style sheet", R"(<style><![CDATA[@import "x.css";]]></style>)", "<style>"},
        {"base", R"(<g xml:base="file:///etc/"/>)", "xml:base of <g>"},
        {"processing instruction", R"(<?xml-stylesheet href="x.css"?>)", "processing instruction"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole message is compared, so a case cannot pass by being refused for another
        // reason, such as a slip in its own markup.
        EXPECT_EQ(MessageOf([&] { SelfContainedSvg(Svg(c.body)); }),
                  std::string("the SVG refers outside itself (") + c.where + ")");
    }
    // A document type declaration has to stand before the root element, so it cannot be a body in
    // the table above. The message names the declaration and not the place in the text where the
    // entity is used.
    const std::string entity = R"(<!DOCTYPE svg [<!ENTITY e SYSTEM "file:///etc/hostname">]>)";
    EXPECT_EQ(MessageOf([&] { SelfContainedSvg(entity + Svg("<text>&e;</text>")); }),
              "the SVG refers outside itself (document type declaration)");
}

TEST_F(SelfContainedSvgTest, RefusesTextThatIsNoXml)
{
    // Among these are a root that is never closed and end tags that do not match the open element.
    // Only the beginning of the message is fixed; the detail after the bracket is left open.
    for (const std::string text : {"", "<svg>", "<svg></text>", "<svg><g></svg>"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(MessageOf([&] { SelfContainedSvg(text); }).find("the SVG is not well-formed ("), 0u);
    }
}

}  // namespace
}  // namespace orbenta
