/*
 * Checks a lookup that follows a slash-separated path of element names through an XML tree. The
 * first name is sought among the start node and its following siblings, and each later name one
 * level deeper. A table of paths runs against one small document, followed by the edge cases of an
 * empty path and a null start node.
 */
#include "foundation/util/XmlPath.h"

#include <gtest/gtest.h>

namespace orbenta {
namespace {

TEST(XmlPathTest, FindsNodesByPath)
{
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string("<?xml version=\"1.0\"?>"
                                "<Root><Head/><Body><First>1</First><Item id=\"a\"/><ITEM id=\"b\"/></Body></Root>"
                                "<Other/>"));
    const pugi::xml_node start = doc.first_child();  // the declaration: the root is a following sibling
    struct Case {
        const char* path;
        const char* expectedName;  // nullptr: not found
        const char* expectedId;
    };
    const Case cases[] = {
        {"Root", "Root", ""},
        {"root/body/item", "Item", "a"},       // any case; the first match
        {" Root / Body / First ", "First", ""},
        {"Other", "Other", ""},
        {"Root/Missing/Item", nullptr, ""},
        {"Root/Body/Item/Deeper", nullptr, ""},
        {"Body", nullptr, ""},                   // only Node and its following siblings
        {"/Root//Head/", "Head", ""},
    };
    for (const Case& c : cases) {
        pugi::xml_node found;
        const bool ok = FindXmlNodeByPath(start, c.path, found);
        EXPECT_EQ(c.expectedName != nullptr, ok) << c.path;
        if (c.expectedName) {
            EXPECT_STREQ(c.expectedName, found.name()) << c.path;
            EXPECT_STREQ(c.expectedId, found.attribute("id").value()) << c.path;
        } else {
            // A partial match must not leak out: Root/Missing/Item does find Root, yet the output
            // node stays empty.
            EXPECT_FALSE(found) << c.path;
        }
    }
    pugi::xml_node found;
    // An empty path has no step to take and gives the start node itself.
    EXPECT_TRUE(FindXmlNodeByPath(start, "", found));
    EXPECT_EQ(start, found);
    EXPECT_FALSE(FindXmlNodeByPath(pugi::xml_node(), "Root", found));
}

}  // namespace
}  // namespace orbenta
