#pragma once

#include <stdexcept>
#include <string>

namespace lumadesk {

// The one exception type of the panel. Its what() is the exact text the operator
// sees in a message box, so every layer builds the final wording before throwing.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace lumadesk
