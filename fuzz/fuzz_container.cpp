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

namespace {

class Reader
{
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool empty() const { return m_pos >= m_size; }
    uint8_t byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t word()
    {
        const uint16_t low = byte();
        return static_cast<uint16_t>(low | (byte() << 8));
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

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
    Reader in(data, size);
    const uint8_t id = in.byte();
    const uint8_t capacity = in.byte();
    const bool paged = in.byte() & 1;
    const uint16_t total = in.word();
    const uint16_t firstIndex = in.word();
    auto container = std::make_shared<Container>(id, capacity, "fuzz", nullptr, false, true, paged, total, firstIndex);
    int operations = 0;
    while (!in.empty() && ++operations < 2000) {
        const uint8_t op = in.byte();
        const int slot = static_cast<int16_t>(in.word());
        if (op & 1)
            container->addItem(std::make_shared<Item>(), slot);
        else
            container->removeItem(slot, (op & 2) ? std::make_shared<Item>() : nullptr);
        check(*container);
    }
    return 0;
}
