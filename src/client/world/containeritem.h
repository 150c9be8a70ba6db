// What an open container holds: items, kept by shared pointer.
#pragma once

#include <memory>

class Item;
using ContainerItemPtr = std::shared_ptr<Item>;
