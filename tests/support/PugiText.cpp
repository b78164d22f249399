/*
 * Prints the top-level nodes one by one into a byte array, through a local pugixml writer that
 * appends each chunk.
 */
#include "PugiText.h"

QByteArray PugiText(const pugi::xml_document& document) {
    struct TWriter : pugi::xml_writer {
        QByteArray text;
        void write(const void* data, size_t size) override {
            text.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        }
    } writer;
    for (pugi::xml_node node = document.first_child(); node; node = node.next_sibling()) {
        if (!writer.text.isEmpty())
            writer.text += "\r\n";
        node.print(writer, "  ", pugi::format_indent | pugi::format_no_declaration);
        // print ends a node with a line feed, which would otherwise stand before the CR LF.
        while (writer.text.endsWith('\n'))
            writer.text.chop(1);
    }
    return writer.text;
}
