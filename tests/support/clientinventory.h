// The client's script interface inventory (client_bindings.txt) and the one list of what it names
// that this tree does not build yet. An owner or row listed here must be absent; once its
// registration lands, its line here goes and every check of the inventory covers it.
#pragma once

#include <set>
#include <string>

#include "support/bindinginventory.h"
#include "support/fixturepaths.h"

namespace clientinventory {

// Owners whose registration comes with later work, each at its marked place in the registration:
// none is left.
inline const std::set<std::string> kPendingOwners = {};

// Rows of built owners whose native part comes later ("Owner.name"): none is left.
inline const std::set<std::string> kPendingRows = {};

inline bool isBuilt(const std::string& owner) { return !kPendingOwners.contains(owner); }

inline bindinginventory::Inventory read() { return bindinginventory::read(fixturepaths::clientBindingInventory()); }

} // namespace clientinventory
