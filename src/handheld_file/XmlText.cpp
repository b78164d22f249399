/*
 * Writes XML straight into a byte array that is kept larger than its content, with a cursor
 * marking the end of what is written. WriteDocument walks the nodes of a document and, at the
 * replaced element, hands over to a callback that can write its own elements through the same
 * writer. Strings from outside the document are checked for characters XML cannot hold before they
 * are escaped. The array has its proper length only after the destructor has cut off the spare
 * room.
 */
#include "XmlText.h"

#include "Exception.h"

#include <algorithm>
#include <cstring>

namespace {

// What LineStart is to write before the next tag. Text clears both flags, which keeps an element
// with only text on one line.
enum : unsigned { IndentNewline = 1, IndentIndent = 2 };

const char* NameOf(pugi::xml_node node) {
    return *node.name() ? node.name() : ":anonymous";
}

bool IsXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The position of the first character from `from` on that XML 1.0 cannot hold, or -1.
qsizetype FirstNonXmlCharacter(const QString& value, qsizetype from = 0) {
    for (qsizetype i = from; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A complete pair is skipped as one valid character. A lone half falls through to
        // IsXmlCharacter, which refuses the range D800 to DFFF.
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (!IsXmlCharacter(c.unicode()))
            return i;
    }
    return -1;
}

// Plain ASCII that needs no escape in a text or an attribute: the common case of a key.
bool IsPlainAscii(char16_t c) {
    // One test serves texts and attributes alike, so it is stricter than either needs; a character
    // refused here only sends the value through the slower path.
    return c >= 0x20 && c < 0x7F && c != '&' && c != '<' && c != '>' && c != '"';
}

// The text from `from` up to the first `stop` sequence or the terminating zero.
std::string_view Until(const char* from, const char* stop) {
    const char* found = std::strstr(from, stop);
    return {from, found ? static_cast<std::size_t>(found - from) : std::strlen(from)};
}

} // namespace

void RequireXmlCharacters(const QString& value) {
    const qsizetype at = FirstNonXmlCharacter(value);
    if (at < 0)
        return;
    // Shown with each character it cannot carry replaced, the others (paired surrogates among
    // them) as they are.
    QString shown = value;
    // The replacement character is itself valid, so the search goes on behind it.
    for (qsizetype i = at; i >= 0; i = FirstNonXmlCharacter(shown, i + 1))
        shown[i] = QChar::ReplacementCharacter;
    // Both arguments go into one arg call, so a "%2" inside the value is not taken for a
    // placeholder. The code is padded to four digits: 1 is shown as U+0001.
    throw Exception(QStringLiteral("The selection cannot be saved: \"%1\" holds the character "
                                   "U+%2, which the handheld data file cannot carry. Correct "
                                   "the value in the firm database and save again.")
                        .arg(shown, QString::number(value.at(at).unicode(), 16)
                                        .toUpper()
                                        .rightJustified(4, QLatin1Char('0'))));
}

TXmlTextWriter::TXmlTextWriter(QByteArray& text) : text_(text) {
    const qsizetype start = text_.size();
    // From here on the size of text_ is the room available, not the length written. The caller
    // must leave the array alone while the writer lives, as a reallocation would invalidate
    // cursor_ and end_.
    text_.resize(std::max(text_.capacity(), start + 4096));
    cursor_ = text_.data() + start;
    end_ = text_.data() + text_.size();
}

TXmlTextWriter::~TXmlTextWriter() {
    text_.truncate(Written());
}

void TXmlTextWriter::Reserve(std::size_t size) {
    // Taken before the resize, which may move the buffer. Doubling keeps the copying low over many
    // small writes; with 4096 bytes of room, 4000 written and 5000 wanted, the new size is 9000.
    const qsizetype written = Written();
    text_.resize(std::max(2 * text_.size(), written + static_cast<qsizetype>(size)));
    cursor_ = text_.data() + written;
    end_ = text_.data() + text_.size();
}

void TXmlTextWriter::WriteDocument(const pugi::xml_document& document, pugi::xml_node replaced,
                                   const std::function<void(unsigned)>& writeContent) {
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (Written() > 0)
            Put("\r\n");
        WriteTree(node, 0, replaced, writeContent);
        // WriteTree may end with a line feed, which is taken back so that CR LF alone separates
        // the nodes.
        while (Written() > 0 && cursor_[-1] == '\n')
            --cursor_;
    }
}

void TXmlTextWriter::LineStart(unsigned depth, bool newline, bool indent) {
    if (newline)
        Put('\n');
    // Skips the line feed at the start of the constant. The depth must not exceed IndentedDepth,
    // or the view would run past its blanks.
    if (indent)
        Put({LineBreakAndIndent + 1, 2 * std::size_t{depth}});
}

// The walk of pugixml's indented output, without recursion, so that any depth can be written.
void TXmlTextWriter::WriteTree(pugi::xml_node root, unsigned depth, pugi::xml_node replaced,
                               const std::function<void(unsigned)>& writeContent) {
    unsigned flags = IndentIndent;
    pugi::xml_node node = root;
    do {
        const pugi::xml_node_type type = node.type();
        if (type == pugi::node_pcdata || type == pugi::node_cdata) {
            if (type == pugi::node_pcdata) {
                PutEscaped(node.value(), false);
            } else {
                const char* s = node.value();
                // A section cannot contain its own end mark, so the value is split inside it:
                // a]]>b becomes one section with a]] and another with >b. The loop tests at its
                // end so that an empty value still gets a section.
                do {
                    Put("<![CDATA[");
                    const std::string_view part = Until(s, "]]>");
                    Put(part);
                    s += part.size();
                    if (*s) {
                        Put("]]");
                        s += 2;
                    }
                    Put("]]>");
                } while (*s);
            }
            flags = 0;
        } else {
            if (depth <= IndentedDepth)
                LineStart(depth, flags & IndentNewline, flags & IndentIndent);
            flags = IndentNewline | IndentIndent;
            // The default, empty `replaced` equals no node of the document, so the callback is
            // then not called.
            if (node == replaced) {
                StartTag(node);
                Put('>');
                writeContent(depth + 1);
                // The children stand one level deeper, so the end tag gets its own line only where
                // they were indented too.
                if (depth < IndentedDepth)
                    LineStart(depth, true, true);
                EndTag(NameOf(node));
            } else if (type == pugi::node_element) {
                StartTag(node);
                if (node.first_child()) {
                    Put('>');
                    node = node.first_child();
                    ++depth;
                    // In a do-while this jumps to the condition, which holds for a child, so the
                    // child is written next.
                    continue;
                }
                Put(" />");
            } else if (type == pugi::node_comment) {
                Put("<!--");
                for (const char* s = node.value(); *s;) {
                    const char* dash = s;
                    // A comment may not contain two dashes in a row or end in one, so a blank
                    // follows such a dash: a--b becomes a- -b.
                    while (*dash && !(dash[0] == '-' && (dash[1] == '-' || dash[1] == 0)))
                        ++dash;
                    Put({s, static_cast<std::size_t>(dash - s)});
                    if (*dash) {
                        Put("- ");
                        ++dash;
                    }
                    s = dash;
                }
                Put("-->");
            } else if (type == pugi::node_pi) {
                Put("<?");
                Put(NameOf(node));
                if (*node.value()) {
                    Put(' ');
                    for (const char* s = node.value(); *s;) {
                        const std::string_view part = Until(s, "?>");
                        Put(part);
                        s += part.size();
                        if (*s) {
                            Put("? >");
                            s += 2;
                        }
                    }
                }
                Put("?>");
            } else if (type == pugi::node_declaration) {
                Put("<?");
                Put(NameOf(node));
                PutAttributes(node);
                Put("?>");
            } else if (type == pugi::node_doctype) {
                Put("<!DOCTYPE");
                if (*node.value()) {
                    Put(' ');
                    Put(node.value());
                }
                Put('>');
            }
        }

        // Climbs until a node with a next sibling is found, writing the end tag of each element it
        // leaves. The test for root comes first, so siblings of root are not visited.
        while (node != root) {
            if (node.next_sibling()) {
                node = node.next_sibling();
                break;
            }
            node = node.parent();
            if (node.type() == pugi::node_element) {
                --depth;
                if (depth < IndentedDepth)
                    LineStart(depth, flags & IndentNewline, flags & IndentIndent);
                EndTag(NameOf(node));
                flags = IndentNewline | IndentIndent;
            }
        }
    } while (node != root);
    if (flags & IndentNewline)
        Put('\n');
}

void TXmlTextWriter::StartTag(pugi::xml_node element) {
    Put('<');
    Put(NameOf(element));
    PutAttributes(element);
}

void TXmlTextWriter::PutAttributes(pugi::xml_node node) {
    for (pugi::xml_attribute a : node.attributes()) {
        AttributeStart(*a.name() ? a.name() : ":anonymous");
        PutEscaped(a.value(), true);
        Put('"');
    }
}

// As pugixml escapes, but for a CR in a text, which it writes raw.
void TXmlTextWriter::PutEscaped(const char* value, bool attribute) {
    for (const char* s = value; *s;) {
        const char* plain = s;
        while (*s) {
            // Unsigned, so that UTF-8 bytes from 0x80 up are not taken for control characters. Tab
            // and line feed are escaped only in attributes, where a reader would turn raw ones
            // into blanks.
            const auto c = static_cast<unsigned char>(*s);
            if (c == '&' || c == '<' || (attribute ? c == '"' : c == '>') ||
                (c < 0x20 && (attribute || (c != '\t' && c != '\n'))))
                break;
            ++s;
        }
        Put({plain, static_cast<std::size_t>(s - plain)});
        if (!*s)
            break;
        const auto c = static_cast<unsigned char>(*s++);
        switch (c) {
        case '&':
            Put("&amp;");
            break;
        case '<':
            Put("&lt;");
            break;
        case '>':
            Put("&gt;");
            break;
        case '"':
            Put("&quot;");
            break;
        default:
            // Only codes below 32 get here, so two digits are enough; a tab is written as 09.
            Put("&#");
            Put(static_cast<char>('0' + c / 10));
            Put(static_cast<char>('0' + c % 10));
            Put(';');
        }
    }
}

void TXmlTextWriter::PutChecked(const QString& value, bool attribute) {
    const auto size = static_cast<std::size_t>(value.size());
    if (static_cast<std::size_t>(end_ - cursor_) < size)
        Reserve(size);
    const QChar* in = value.constData();
    std::size_t i = 0;
    // The characters are stored ahead of cursor_, which moves only if the whole value is plain.
    // Otherwise they do not count as written, and the slower path starts again at the same place.
    while (i < size && IsPlainAscii(in[i].unicode())) {
        cursor_[i] = static_cast<char>(in[i].unicode());
        ++i;
    }
    if (i == size) {
        cursor_ += size;
        return;
    }
    // Must come before PutEscaped, which stops at a zero character; the check throws on one, so
    // the value cannot be cut short.
    RequireXmlCharacters(value);
    PutEscaped(value.toUtf8().constData(), attribute);
}
