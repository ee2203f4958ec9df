// Maker of request identifiers: a new random UUID in its 36-character lower-case text form.
#pragma once

#include <string>

std::string newRequestId();
