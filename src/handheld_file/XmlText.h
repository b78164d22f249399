#pragma once

#include <QByteArray>
#include <QString>
#include <pugixml.hpp>

#include <cstring>
#include <functional>
#include <string_view>

// Writes XML as UTF-8 text in pugixml's indented layout (two spaces a level, an element with
// only text on one line), with two differences that keep what is written what a reader reads
// back: a CR in a text is a character reference, since a reader turns a raw one into LF; and
// nothing below the depth of the deepest element of a selection is indented, so that a file
// nested deeper than that is not multiplied in size by its indentation.
class TXmlTextWriter {
public:
    // The depth of a task element: palmdata 0, database 1, clients 2, client 3, project 4.
    static constexpr unsigned IndentedDepth = 5;

    // Appends to `text`, which has the whole text once the writer is gone.
    explicit TXmlTextWriter(QByteArray& text);
    ~TXmlTextWriter();
    TXmlTextWriter(const TXmlTextWriter&) = delete;
    TXmlTextWriter& operator=(const TXmlTextWriter&) = delete;

    // Writes the nodes of a document one after another, separated by CR LF. The content of the
    // element `replaced` is written by `writeContent` (given the depth of its children) instead
    // of what it holds; it must write at least one element.
    void WriteDocument(const pugi::xml_document& document, pugi::xml_node replaced = {},
                       const std::function<void(unsigned depth)>& writeContent = {});

    // Pieces of an element of our own, on a line of its own at `depth` (at most IndentedDepth).
    // Values are checked: one that XML 1.0 cannot hold (a control character other than tab, LF
    // and CR, U+FFFE, U+FFFF or half of a surrogate pair) throws Exception naming it.
    void Open(std::string_view name, unsigned depth) {
        LineBreak(depth);
        Put('<');
        Put(name);
    }
    void Attribute(std::string_view name, const QString& value) {
        AttributeStart(name);
        PutChecked(value, true);
        Put('"');
    }
    void Attribute(std::string_view name, std::string_view ascii) {
        AttributeStart(name);
        Put(ascii);
        Put('"');
    }
    void CloseEmpty() { Put(" />"); }
    void CloseStart() { Put('>'); }
    // The text of an element opened with Open, and its end tag on the same line.
    void TextAndEnd(std::string_view name, const QString& value) {
        Put('>');
        PutChecked(value, false);
        EndTag(name);
    }
    void TextAndEnd(std::string_view name, std::string_view ascii) {
        Put('>');
        Put(ascii);
        EndTag(name);
    }
    void End(std::string_view name, unsigned depth) {
        LineBreak(depth);
        EndTag(name);
    }

    // How much has been written: Since(mark) is what was written after it.
    qsizetype Mark() const { return Written(); }
    QByteArray Since(qsizetype mark) const {
        return QByteArray(text_.constData() + mark, Written() - mark);
    }
    // Text that a writer wrote before, again.
    void Repeat(const QByteArray& written) {
        Put({written.constData(), std::size_t(written.size())});
    }

private:
    void WriteTree(pugi::xml_node root, unsigned depth, pugi::xml_node replaced,
                   const std::function<void(unsigned)>& writeContent);
    void LineStart(unsigned depth, bool newline, bool indent);
    void StartTag(pugi::xml_node element);
    void PutAttributes(pugi::xml_node node);
    void PutEscaped(const char* value, bool attribute);
    void PutChecked(const QString& value, bool attribute);

    void LineBreak(unsigned depth) { Put({LineBreakAndIndent, 1 + 2 * std::size_t{depth}}); }
    void AttributeStart(std::string_view name) {
        Put(' ');
        Put(name);
        Put("=\"");
    }
    void EndTag(std::string_view name) {
        Put("</");
        Put(name);
        Put('>');
    }
    void Put(char c) {
        if (cursor_ == end_)
            Reserve(1);
        *cursor_++ = c;
    }
    void Put(std::string_view s) {
        if (static_cast<std::size_t>(end_ - cursor_) < s.size())
            Reserve(s.size());
        std::memcpy(cursor_, s.data(), s.size());
        cursor_ += s.size();
    }
    // Room for `size` more bytes at the cursor.
    void Reserve(std::size_t size);
    qsizetype Written() const { return cursor_ - text_.constData(); }

    // A line break and the indentation of the deepest level indented.
    static constexpr char LineBreakAndIndent[] = "\n          ";
    static_assert(sizeof LineBreakAndIndent == 2 + 2 * IndentedDepth);

    // The text is written through a cursor into room made in `text_` ahead of it.
    QByteArray& text_;
    char* cursor_;
    char* end_;
};

// Throws Exception when XML 1.0 cannot hold every character of the value (see above).
void RequireXmlCharacters(const QString& value);
