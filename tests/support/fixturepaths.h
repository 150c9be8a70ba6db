// Fixture folders of the source tree for headers that many tests include: read through functions, the
// clone's folder stays out of those tests' compiles (see testpaths.h), and their objects are shared.
#pragma once

#include <filesystem>

namespace fixturepaths {

std::filesystem::path fuzzCorpus();
std::filesystem::path clientBindingInventory();

} // namespace fixturepaths
