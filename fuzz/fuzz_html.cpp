// Feeds arbitrary bytes to the HTML reader: every tree must keep its links and indexes sound through
// its text forms, a query whose selector is the input's first line, a re-read of its own HTML and a
// few edits; a read cut short by a small node limit as well, holding no more nodes than the limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "html/htmlparser.h"
#include "html/htmltrees.h"

namespace {

// The matcher's worst case grows with the selector's steps times the tree's nodes; a selector line
// of this length already reaches every path of the selector reader.
constexpr size_t kMaxSelector = 128;

void check(const HtmlNodePtr& root)
{
    if (!htmltest::checkTree(root).empty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string selector(text.substr(0, std::min({text.find('\n'), text.size(), kMaxSelector})));

    const HtmlNodePtr root = HtmlParser::parse(text);
    check(root);
    const std::string html = root->outerHTML();
    (void)root->textContent();
    const std::vector<HtmlNodePtr> found = root->querySelectorAll(selector);
    const HtmlNodePtr first = root->querySelector(selector);
    if (found.empty() != (first == nullptr))
        std::abort();
    for (const HtmlNodePtr& node : found) {
        if (node == root)
            std::abort();
    }

    const HtmlNodePtr again = HtmlParser::parse(html);
    check(again);

    const size_t limit = size % 64;
    const HtmlParseResult cut = HtmlParser::read(text, limit);
    check(cut.root);
    if (cut.nodes > limit || (cut.cut && cut.nodes != limit))
        std::abort();

    // Edits: the first match moves to the end of the root, the root's first child leaves and comes
    // back, a node tries to go below itself.
    if (first) {
        root->appendChild(first);
        first->appendChild(root);
    }
    if (!root->children.empty()) {
        const HtmlNodePtr leaving = root->children.front();
        root->removeChild(leaving);
        check(leaving);
        (void)leaving->querySelectorAll(selector);
        root->insertChildAt(leaving, size % 7);
    }
    check(root);
    root->clear();
    check(root);
    return 0;
}
