// What an open container holds: things of the item kind, kept by shared pointer.
#pragma once

#include <memory>

class Thing;
using ContainerItemPtr = std::shared_ptr<Thing>;
