#pragma once

#include <QByteArray>
#include <pugixml.hpp>

// A document as pugixml writes it indented by two spaces: its top-level nodes one after another,
// separated by CR LF, the way palm.dat was written before it had a writer of its own.
QByteArray PugiText(const pugi::xml_document& document);
