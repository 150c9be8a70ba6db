/*
 * Each call builds a new path from a macro fixed at compile time.
 */
#include "support/fixturepaths.h"

#include "testpaths.h"

namespace fixturepaths {

std::filesystem::path fuzzCorpus() { return VESKAR_FUZZ_CORPUS; }
std::filesystem::path clientBindingInventory() { return VESKAR_CLIENT_BINDING_INVENTORY; }

} // namespace fixturepaths
