/*
 * Checks the bytes the XML writer puts out. The helpers take a literal through pugixml and then
 * through the writer, and the tests compare the result with pugixml's own output for the same
 * document or with a text spelled out in full. One test has a callback write new content into an
 * element, and the last covers the check that refuses characters XML cannot hold.
 */
#include "XmlText.h"

#include "ContainerTestData.h"
#include "Exception.h"
#include "PugiText.h"
#include "ThrownMessage.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

namespace {

// parse_full keeps the declaration, doctype, comments and processing instructions that pugixml
// drops by default, so they reach the writer too. Text that is only white space is still dropped.
// A parse error fails the test without stopping it, since gtest's ASSERT macros need a function
// that returns void.
pugi::xml_document Parsed(const QByteArray& text) {
    pugi::xml_document document;
    EXPECT_TRUE(
        document.load_buffer(text.constData(), static_cast<size_t>(text.size()), pugi::parse_full))
        << text.constData();
    return document;
}

QByteArray OurText(const pugi::xml_document& document) {
    QByteArray text;
    TXmlTextWriter(text).WriteDocument(document);
    return text;
}

} // namespace

// Files written before, and whatever else a file holds outside our section, are written as
// pugixml wrote them: the same bytes, so that a save changes nothing it need not.
TEST(XmlTextWriter, WritesWhatPugixmlWritesWithinTheIndentedDepth) {
    const QByteArray documents[] = {
        "<?xml version=\"1.0\"?><palmdata version=\"5.3\"/>",
        "<?xml version='1.0' encoding=\"x&amp;y\"?><!DOCTYPE palmdata><palmdata a='1' b=\"2\">"
        "<database user=\"u\" path=\"p\"><settings><contacts><includenote>1</includenote>"
        "<custom1></custom1><custom2/></contacts></settings></database></palmdata>",
        "<a x='&quot;&gt;&lt;&amp;&apos;&#9;&#10;&#13;'>t&amp;&lt;&gt;\"'&#9;&#10;"
        "<b>one</b>two<c/>three<![CDATA[x]]>y<![CDATA[]]><![CDATA[a]]]]><![CDATA[>b]]></a>",
        "<a><!-- c --><!--x--y---><?pi?><?pi value?><?pi a?b? >c?><b><c><d/></c></b></a>",
        "<!-- top --><?top pi?><a>\xC3\xA9\xF0\x9F\x98\x80<b c=\"\xE2\x82\xAC\"/></a><!--end-->",
        "<a><b><c><d><e><f/></e></d></c></b></a>",
        "<a><b><c><d><e>text</e><e/></d></c></b></a>",
        "<a> <b/> mixed <c>  </c></a>",
    };
    for (const QByteArray& text : documents) {
        const pugi::xml_document document = Parsed(text);
        // The expected text comes from the parsed document, not from the literal, so what parsing
        // already lost does not count against the writer.
        EXPECT_EQ(OurText(document), PugiText(document)) << text.constData();
    }
}

TEST(XmlTextWriter, WritesACarriageReturnInATextAsAReference) {
    // On reading, pugixml turns a bare carriage return in a text into a line feed but keeps one
    // given as a reference, so only the reference survives another load.
    const pugi::xml_document document = Parsed("<a b=\"&#13;\">x&#13;y&#13;&#10;z</a>");
    EXPECT_EQ(OurText(document), "<a b=\"&#13;\">x&#13;y&#13;\nz</a>");
}

TEST(XmlTextWriter, IndentsNothingBelowTheDepthOfATask) {
    const pugi::xml_document document =
        Parsed("<a><b><c><d><e><f><g>t</g><h/></f><i/></e></d></c></b></a>");
    // With the root at depth 0, f and i at depth 5 still get lines of their own after ten spaces,
    // while g and h at depth 6 stay on f's line.
    EXPECT_EQ(OurText(document), "<a>\n"
                                 "  <b>\n"
                                 "    <c>\n"
                                 "      <d>\n"
                                 "        <e>\n"
                                 "          <f><g>t</g><h /></f>\n"
                                 "          <i />\n"
                                 "        </e>\n"
                                 "      </d>\n"
                                 "    </c>\n"
                                 "  </b>\n"
                                 "</a>");
}

TEST(XmlTextWriter, ReplacesTheContentOfOneElement) {
    const pugi::xml_document document = Parsed("<a><b x=\"1\"><old/></b><c/></a>");
    QByteArray text;
    {
        TXmlTextWriter writer(text);
        // The callback writes in place of b's children: old goes, b's own tag and attribute stay.
        // It receives the depth of the new children, here 2, hence four spaces before new.
        writer.WriteDocument(document, document.child("a").child("b"), [&](unsigned depth) {
            writer.Open("new", depth);
            writer.Attribute("k", QStringLiteral("v&\"<>\u00e9"));
            writer.CloseStart();
            writer.Open("t", depth + 1);
            writer.TextAndEnd("t", QStringLiteral("a\rb>"));
            writer.End("new", depth);
        });
    }
    EXPECT_EQ(text, "<a>\n"
                    "  <b x=\"1\">\n"
                    "    <new k=\"v&amp;&quot;&lt;>\xC3\xA9\">\n"
                    "      <t>a&#13;b&gt;</t>\n"
                    "    </new>\n"
                    "  </b>\n"
                    "  <c />\n"
                    "</a>");
}

TEST(RequireXmlCharacters, NamesTheFirstCharacterItCannotCarryAndShowsTheRestAsTheyAre) {
    const struct {
        QString value;
        QString shown;
        const char* code;
    } cases[] = {
        {QStringLiteral("\U0001F600\x01x"), QStringLiteral("\U0001F600\uFFFDx"), "0001"},
        {QStringLiteral("a\uFFFE\U0001F600\x02"), QStringLiteral("a\uFFFD\U0001F600\uFFFD"),
         "FFFE"},
        // A surrogate without its pair is no character at all.
        {QString(QChar(0xD800)) + QStringLiteral("b"), QStringLiteral("\uFFFDb"), "D800"},
    };
    // Each bad character is shown as U+FFFD but only the first is named: the second case replaces
    // both U+FFFE and U+0002 and reports FFFE.
    for (const auto& c : cases)
        EXPECT_EQ(ThrownMessage<Exception>([&] { RequireXmlCharacters(c.value); }),
                  QStringLiteral("The selection cannot be saved: \"%1\" holds the character U+%2, "
                                 "which the handheld data file cannot carry. Correct the value in "
                                 "the firm database and save again.")
                      .arg(c.shown, QString::fromLatin1(c.code)));
    // U+FFFD is itself a legal character, so a value that already holds it passes.
    EXPECT_NO_THROW(RequireXmlCharacters(QStringLiteral("\U0001F600 \t\r\n\uFFFD")));
}
