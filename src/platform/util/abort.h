#pragma once
#include <stdexcept>

namespace ne {

// The silent abort: raised to stop an operation quietly (a refused input whose
// message was already shown, a Before* event that cancels a post). Whoever
// catches exceptions to show them must let this one pass without a message.
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("Operation aborted") {}
};

[[noreturn]] inline void Abort() { throw EAbort(); }

} // namespace ne
