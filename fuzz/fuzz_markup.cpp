// Feeds arbitrary text to the qxml parser. Any input may fail only with QXMLException; a parsed tree
// must survive every query, and its emitted text must read back to a tree that emits the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "core/logger.h"
#include "markup/qxmldocument.h"
#include "markup/qxmlexception.h"

namespace {

constexpr const char* kSource = "fuzz.qxml";

template<typename T>
void tryCast(const QXMLNode& node)
{
    try {
        (void)node.value<T>();
    } catch (const QXMLException&) {
    }
}

using CastProbe = void (*)(const QXMLNode&);
constexpr CastProbe kCastProbes[] = {tryCast<int>,   tryCast<uint8_t>, tryCast<double>, tryCast<bool>,
                                     tryCast<Point>, tryCast<Rect>,    tryCast<Color>};

// One typed cast per node, chosen by its position, keeps failed casts (exceptions) from dominating.
void queryTree(const QXMLNode& node, size_t& counter)
{
    for (const QXMLNodePtr& child : node.allChildren()) {
        tryCast<std::string>(*child);
        kCastProbes[counter++ % std::size(kCastProbes)](*child);
        (void)node.get(child->tag());
        queryTree(*child, counter);
    }
}

QXMLDocumentPtr reparse(const std::string& text)
{
    try {
        return QXMLDocument::parseText(text, kSource);
    } catch (const QXMLException&) {
        // The emitter wrote something its own parser rejects.
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Variable problems are logged; the fuzzer only cares that they are survived.
    static const bool quiet = [] {
        g_logger.setLevel(Fw::LogFatal);
        return true;
    }();
    (void)quiet;

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    QXMLDocumentPtr document;
    try {
        document = QXMLDocument::parseText(text, kSource);
    } catch (const QXMLException&) {
        return 0;
    }

    size_t counter = size;
    queryTree(*document, counter);
    const QXMLNodePtr copy = document->clone();
    copy->merge(document);

    // The first emit normalises stored forms (quotes, definitions made unique after parsing); from
    // then on saving and loading must be stable.
    const QXMLDocumentPtr first = reparse(document->emit());
    const std::string second = first->emit();
    if (reparse(second)->emit() != second)
        std::abort();
    return 0;
}
