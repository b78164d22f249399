/*
 * Formats the digest as text; toHex() gives lower-case letters, hence toUpper().
 */
#include "LbMD5.h"

QByteArray TLbMD5::HexDigest() const {
    return hash_.result().toHex().toUpper();
}
