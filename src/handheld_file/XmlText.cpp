#include "XmlText.h"

#include "Exception.h"

#include <cstring>

namespace {

enum : unsigned { IndentNewline = 1, IndentIndent = 2 };

const char* NameOf(pugi::xml_node node) {
    return *node.name() ? node.name() : ":anonymous";
}

bool IsXmlCharacter(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The position of the first character that XML 1.0 cannot hold, or -1.
qsizetype FirstNonXmlCharacter(const QString& value) {
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        if (c.isHighSurrogate() && i + 1 < value.size() && value.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate() || !IsXmlCharacter(c.unicode()))
            return i;
    }
    return -1;
}

// Plain ASCII that needs no escape in a text or an attribute: the common case of a key.
bool IsPlainAscii(const QString& value) {
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u >= 0x7F || u == '&' || u == '<' || u == '>' || u == '"')
            return false;
    }
    return true;
}

// Appends `s` from `from` up to the first `stop` sequence; returns the position of `stop` or of
// the terminating zero.
const char* AppendUntil(QByteArray& text, const char* from, const char* stop) {
    const char* found = std::strstr(from, stop);
    const char* end = found ? found : from + std::strlen(from);
    text.append(from, end - from);
    return end;
}

} // namespace

void RequireXmlCharacters(const QString& value) {
    const qsizetype at = FirstNonXmlCharacter(value);
    if (at < 0)
        return;
    QString shown = value;
    for (qsizetype i = 0; i < shown.size(); ++i)
        if (!IsXmlCharacter(shown.at(i).unicode()) || shown.at(i).isSurrogate())
            shown[i] = QChar::ReplacementCharacter;
    throw Exception(QStringLiteral("The selection cannot be saved: \"%1\" holds the character "
                                   "U+%2, which the handheld data file cannot carry. Correct "
                                   "the value in the firm database and save again.")
                        .arg(shown, QString::number(value.at(at).unicode(), 16)
                                        .toUpper()
                                        .rightJustified(4, QLatin1Char('0'))));
}

void TXmlTextWriter::WriteDocument(const pugi::xml_document& document, pugi::xml_node replaced,
                                   const std::function<void(unsigned)>& writeContent) {
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (!text_.isEmpty())
            text_.append("\r\n");
        WriteTree(node, 0, replaced, writeContent);
        while (text_.endsWith('\n'))
            text_.chop(1);
    }
}

void TXmlTextWriter::LineStart(unsigned depth, bool newline, bool indent) {
    if (newline)
        text_.append('\n');
    if (indent)
        text_.append(2 * static_cast<qsizetype>(depth), ' ');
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
                AppendEscaped(node.value(), false);
            } else {
                const char* s = node.value();
                do {
                    text_.append("<![CDATA[");
                    const char* end = AppendUntil(text_, s, "]]>");
                    if (*end) {
                        text_.append("]]");
                        end += 2;
                    }
                    text_.append("]]>");
                    s = end;
                } while (*s);
            }
            flags = 0;
        } else {
            if (depth <= IndentedDepth)
                LineStart(depth, flags & IndentNewline, flags & IndentIndent);
            flags = IndentNewline | IndentIndent;
            if (node == replaced) {
                StartTag(node);
                text_.append('>');
                writeContent(depth + 1);
                if (depth < IndentedDepth)
                    LineStart(depth, true, true);
                text_.append("</").append(NameOf(node)).append('>');
            } else if (type == pugi::node_element) {
                StartTag(node);
                if (node.first_child()) {
                    text_.append('>');
                    node = node.first_child();
                    ++depth;
                    continue;
                }
                text_.append(" />");
            } else if (type == pugi::node_comment) {
                text_.append("<!--");
                for (const char* s = node.value(); *s;) {
                    const char* dash = s;
                    while (*dash && !(dash[0] == '-' && (dash[1] == '-' || dash[1] == 0)))
                        ++dash;
                    text_.append(s, dash - s);
                    if (*dash) {
                        text_.append("- ");
                        ++dash;
                    }
                    s = dash;
                }
                text_.append("-->");
            } else if (type == pugi::node_pi) {
                text_.append("<?").append(NameOf(node));
                if (*node.value()) {
                    text_.append(' ');
                    for (const char* s = node.value(); *s;) {
                        const char* end = AppendUntil(text_, s, "?>");
                        if (*end) {
                            text_.append("? >");
                            end += 2;
                        }
                        s = end;
                    }
                }
                text_.append("?>");
            } else if (type == pugi::node_declaration) {
                text_.append("<?").append(NameOf(node));
                for (pugi::xml_attribute a : node.attributes()) {
                    text_.append(' ').append(*a.name() ? a.name() : ":anonymous").append("=\"");
                    AppendEscaped(a.value(), true);
                    text_.append('"');
                }
                text_.append("?>");
            } else if (type == pugi::node_doctype) {
                text_.append("<!DOCTYPE");
                if (*node.value())
                    text_.append(' ').append(node.value());
                text_.append('>');
            }
        }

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
                text_.append("</").append(NameOf(node)).append('>');
                flags = IndentNewline | IndentIndent;
            }
        }
    } while (node != root);
    if (flags & IndentNewline)
        text_.append('\n');
}

void TXmlTextWriter::StartTag(pugi::xml_node element) {
    text_.append('<').append(NameOf(element));
    for (pugi::xml_attribute a : element.attributes()) {
        text_.append(' ').append(*a.name() ? a.name() : ":anonymous").append("=\"");
        AppendEscaped(a.value(), true);
        text_.append('"');
    }
}

// As pugixml escapes, but for a CR in a text, which it writes raw.
void TXmlTextWriter::AppendEscaped(const char* value, bool attribute) {
    for (const char* s = value; *s;) {
        const char* plain = s;
        while (*s) {
            const auto c = static_cast<unsigned char>(*s);
            if (c == '&' || c == '<' || (attribute ? c == '"' : c == '>') ||
                (c < 0x20 && (attribute || (c != '\t' && c != '\n'))))
                break;
            ++s;
        }
        text_.append(plain, s - plain);
        if (!*s)
            break;
        const auto c = static_cast<unsigned char>(*s++);
        switch (c) {
        case '&':
            text_.append("&amp;");
            break;
        case '<':
            text_.append("&lt;");
            break;
        case '>':
            text_.append("&gt;");
            break;
        case '"':
            text_.append("&quot;");
            break;
        default:
            text_.append("&#")
                .append(static_cast<char>('0' + c / 10))
                .append(static_cast<char>('0' + c % 10));
            text_.append(';');
        }
    }
}

void TXmlTextWriter::AppendChecked(const QString& value, bool attribute) {
    if (IsPlainAscii(value)) {
        for (const QChar c : value)
            text_.append(static_cast<char>(c.unicode()));
        return;
    }
    RequireXmlCharacters(value);
    AppendEscaped(value.toUtf8().constData(), attribute);
}

void TXmlTextWriter::Open(const char* name, unsigned depth) {
    LineStart(depth, true, true);
    text_.append('<').append(name);
}

void TXmlTextWriter::Attribute(const char* name, const QString& value) {
    text_.append(' ').append(name).append("=\"");
    AppendChecked(value, true);
    text_.append('"');
}

void TXmlTextWriter::Attribute(const char* name, const char* ascii) {
    text_.append(' ').append(name).append("=\"").append(ascii).append('"');
}

void TXmlTextWriter::TextAndEnd(const char* name, const QString& value) {
    text_.append('>');
    AppendChecked(value, false);
    text_.append("</").append(name).append('>');
}

void TXmlTextWriter::TextAndEnd(const char* name, const char* ascii) {
    text_.append('>').append(ascii).append("</").append(name).append('>');
}

void TXmlTextWriter::End(const char* name, unsigned depth) {
    LineStart(depth, true, true);
    text_.append("</").append(name).append('>');
}
