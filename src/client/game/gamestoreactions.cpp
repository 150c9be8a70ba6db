// The player's requests to the in-game store: opening it, its pages, one offer, a search, buying,
// transferring coins and the transaction history. Each passes the gate and sends one message on the
// protocol connected at that moment; none changes the session.
#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/protocol/protocolgame.h"
#include "net/outputmessage.h"

namespace {

// Every message here begins with one of these bytes, and the fields after it carry no names or
// lengths of their own to identify them. The order of the add calls in each method is therefore
// the message format.
constexpr uint8_t kOpenStoreOpcode = 0xFA;
constexpr uint8_t kStoreRequestOpcode = 0xFB;
constexpr uint8_t kBuyStoreOfferOpcode = 0xFC;
constexpr uint8_t kOpenTransactionHistoryOpcode = 0xFD;
constexpr uint8_t kRequestTransactionHistoryOpcode = 0xFE;
constexpr uint8_t kTransferCoinsOpcode = 0xEF;
// From this client version on, requestTransactionHistory sends its two numbers as a u32 and a
// byte; below it, as a u16 and a u32.
constexpr uint16_t kClientHistoryPages = 1097;

// The request types of the store request message.
enum StoreRequest : uint8_t
{
    // The value is written as the byte right after kStoreRequestOpcode, so renumbering an entry
    // changes what is sent: a home request is the two bytes FB 00.
    StoreRequestHome = 0,
    StoreRequestPremiumBoost = 1,
    StoreRequestOffers = 2,
    StoreRequestUsefulThings = 3,
    StoreRequestOfferById = 4,
    StoreRequestSearch = 5,
};

// What follows the offer id and kind of a purchase, by offer kind: the first text, the extra byte
// and the second text. Kinds not listed (0 and above 5) carry nothing more.
struct PurchaseLayout
{
    uint8_t kind;
    bool firstText;
    bool extraValue;
    bool secondText;
};
// Each kind may stand here only once: buyStoreOffer keeps looping after a match, so a second row
// for the same kind would append its fields again.
constexpr PurchaseLayout kPurchaseLayouts[] = {
    {1, true, false, false}, {2, true, false, false}, {3, true, true, false},
    {4, true, false, false}, {5, true, true, true},
};

OutputMessagePtr opcodeMessage(uint8_t opcode)
{
    auto message = std::make_shared<OutputMessage>();
    message->addU8(opcode);
    return message;
}

// Starts a message with two bytes, the shared opcode and the request type; a search begins FB 05.
// Callers append their own fields afterwards, in wire order.
OutputMessagePtr storeRequest(StoreRequest request)
{
    auto message = opcodeMessage(kStoreRequestOpcode);
    message->addU8(request);
    return message;
}

// Without a connected protocol the message is dropped silently, and callers get no sign of it.
void sendOn(const ProtocolGamePtr& protocol, const OutputMessagePtr& message)
{
    if (protocol)
        protocol->send(message);
}

} // namespace

void Game::openStore(uint8_t value, const std::string& text)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kOpenStoreOpcode);
    // Without the feature the message is the opcode alone, and both arguments are ignored.
    if (getFeature(Vsk::GameStoreOpenCategory)) {
        message->addU8(value);
        message->addString(text);
    }
    sendOn(connectedProtocol(), message);
}

void Game::sendRequestStoreHome()
{
    if (isActionAllowed())
        sendOn(connectedProtocol(), storeRequest(StoreRequestHome));
}

void Game::sendRequestStorePremiumBoost()
{
    if (!isActionAllowed())
        return;
    const auto message = storeRequest(StoreRequestPremiumBoost);
    // This request takes no arguments, yet still carries a fixed byte after its type: the whole
    // message is FB 01 01.
    message->addU8(1);
    sendOn(connectedProtocol(), message);
}

void Game::requestStoreOffers(const std::string& firstName, const std::string& secondName, uint8_t firstValue,
                              uint8_t secondValue)
{
    if (!isActionAllowed())
        return;
    const auto message = storeRequest(StoreRequestOffers);
    message->addString(firstName);
    message->addString(secondName);
    message->addU8(firstValue);
    message->addU8(secondValue);
    sendOn(connectedProtocol(), message);
}

void Game::sendRequestUsefulThings(uint8_t value)
{
    if (!isActionAllowed())
        return;
    const auto message = storeRequest(StoreRequestUsefulThings);
    message->addU8(value);
    sendOn(connectedProtocol(), message);
}

void Game::sendRequestStoreOfferById(uint32_t offerId, uint8_t firstValue, uint8_t secondValue)
{
    if (!isActionAllowed())
        return;
    const auto message = storeRequest(StoreRequestOfferById);
    message->addU32(offerId);
    message->addU8(firstValue);
    message->addU8(secondValue);
    sendOn(connectedProtocol(), message);
}

void Game::sendRequestStoreSearch(const std::string& text, uint8_t firstValue, uint8_t secondValue)
{
    if (!isActionAllowed())
        return;
    const auto message = storeRequest(StoreRequestSearch);
    message->addString(text);
    message->addU8(firstValue);
    message->addU8(secondValue);
    sendOn(connectedProtocol(), message);
}

// The id and kind are always written; kPurchaseLayouts then decides which of the remaining
// arguments follow. Kind 3 sends firstText and extraValue, kind 5 adds secondText, and kind 0 ends
// after the kind byte. Arguments the kind doesn't use are ignored, so callers may pass anything
// for them.
void Game::buyStoreOffer(uint32_t offerId, uint8_t offerKind, const std::string& firstText, uint8_t extraValue,
                         const std::string& secondText)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kBuyStoreOfferOpcode);
    message->addU32(offerId);
    message->addU8(offerKind);
    for (const PurchaseLayout& layout : kPurchaseLayouts) {
        if (layout.kind != offerKind)
            continue;
        // The three tests run in wire order: text, byte, text. Swapping them would change the
        // layout of kinds 3 and 5.
        if (layout.firstText)
            message->addString(firstText);
        if (layout.extraValue)
            message->addU8(extraValue);
        if (layout.secondText)
            message->addString(secondText);
    }
    sendOn(connectedProtocol(), message);
}

void Game::openTransactionHistory(uint8_t value)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kOpenTransactionHistoryOpcode);
    message->addU8(value);
    sendOn(connectedProtocol(), message);
}

// The two layouts give the numbers different widths, so the usable range depends on the client
// version. In the newer one secondNumber keeps just its low byte (300 goes out as 44); in the
// older one firstNumber keeps its low 16 bits (70000 goes out as 4464).
void Game::requestTransactionHistory(uint32_t firstNumber, uint32_t secondNumber)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kRequestTransactionHistoryOpcode);
    if (getClientVersion() >= kClientHistoryPages) {
        message->addU32(firstNumber);
        message->addU8(static_cast<uint8_t>(secondNumber));
    } else {
        message->addU16(static_cast<uint16_t>(firstNumber));
        message->addU32(secondNumber);
    }
    sendOn(connectedProtocol(), message);
}

void Game::transferCoins(const std::string& name, uint16_t amount)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kTransferCoinsOpcode);
    message->addString(name);
    // The field is 32 bits wide although the parameter has 16, so one request can name at most
    // 65535 coins.
    message->addU32(amount);
    sendOn(connectedProtocol(), message);
}
