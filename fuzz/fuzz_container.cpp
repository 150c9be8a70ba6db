// Fuzzes open containers: bytes choose the capacity, paging, size and first index, then a run of
// additions and removals at any slot, with and without a refill item. No report may come, and after
// every operation each item holds the position of its page index.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "client/world/container.h"
#include "client/world/item.h"
#include "core/logger.h"
#include "fuzzinput.h"

namespace {

void check(const Container& container)
{
    for (int i = 0; i < container.getItemsCount(); ++i)
        if (container.getItem(i)->getPosition() != container.getSlotPosition(i))
            std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        g_logger.setLevel(Fw::LogFatal);
        return true;
    }();
    (void)ready;
    FuzzInput in(data, size);
    const uint8_t id = in.u8();
    const uint8_t capacity = in.u8();
    const bool paged = in.u8() & 1;
    const uint16_t total = in.u16();
    const uint16_t firstIndex = in.u16();
    auto container = std::make_shared<Container>(id, capacity, "fuzz", nullptr, false, true, paged, total, firstIndex);
    int operations = 0;
    while (!in.empty() && ++operations < 2000) {
        const uint8_t op = in.u8();
        const int slot = static_cast<int16_t>(in.u16());
        if (op & 1)
            container->addItem(std::make_shared<Item>(), slot);
        else
            container->removeItem(slot, (op & 2) ? std::make_shared<Item>() : nullptr);
        check(*container);
    }
    return 0;
}
