#pragma once

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

#include <functional>

// Writes XML as UTF-8 text in pugixml's indented layout (two spaces a level, an element with
// only text on one line), with two differences that keep what is written what a reader reads
// back: a CR in a text is a character reference, since a reader turns a raw one into LF; and
// nothing below the depth of the deepest element of a selection is indented, so that a file
// nested deeper than that is not multiplied in size by its indentation.
class TXmlTextWriter {
public:
    // The depth of a task element: palmdata 0, database 1, clients 2, client 3, project 4.
    static constexpr unsigned IndentedDepth = 5;

    explicit TXmlTextWriter(QByteArray& text) : text_(text) {}

    // Writes the nodes of a document one after another, separated by CR LF. The content of the
    // element `replaced` is written by `writeContent` (given the depth of its children) instead
    // of what it holds; it must write at least one element.
    void WriteDocument(const pugi::xml_document& document, pugi::xml_node replaced = {},
                       const std::function<void(unsigned depth)>& writeContent = {});

    // Pieces of an element of our own, on a line of its own at `depth`. Values are checked:
    // one that XML 1.0 cannot hold (a control character other than tab, LF and CR, U+FFFE,
    // U+FFFF or half of a surrogate pair) throws Exception naming it.
    void Open(const char* name, unsigned depth);
    void Attribute(const char* name, const QString& value);
    void Attribute(const char* name, const char* ascii);
    void CloseEmpty() { text_.append(" />"); }
    void CloseStart() { text_.append('>'); }
    // The text of an element opened with Open, and its end tag on the same line.
    void TextAndEnd(const char* name, const QString& value);
    void TextAndEnd(const char* name, const char* ascii);
    void End(const char* name, unsigned depth);

private:
    void WriteTree(pugi::xml_node root, unsigned depth, pugi::xml_node replaced,
                   const std::function<void(unsigned)>& writeContent);
    void LineStart(unsigned depth, bool newline, bool indent);
    void StartTag(pugi::xml_node element);
    void AppendEscaped(const char* value, bool attribute);
    void AppendChecked(const QString& value, bool attribute);

    QByteArray& text_;
};

// Throws Exception when XML 1.0 cannot hold every character of the value (see above).
void RequireXmlCharacters(const QString& value);
