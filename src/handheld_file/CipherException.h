#pragma once

#include "Exception.h"

// Container text that cannot be read back; Decode turns it into an invalid document.
class ECipherException : public Exception {
public:
    using Exception::Exception;
};
