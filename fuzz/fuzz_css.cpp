// Feeds arbitrary bytes to the CSS reader, then every structural selector of the sheet to the
// selector parser and as a query on a fixed tree; nothing may crash or leave the query scope set.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "html/cssparser.h"
#include "html/cssselector.h"
#include "html/htmlparser.h"

namespace {

const HtmlNodePtr& fixedTree()
{
    static const HtmlNodePtr root = HtmlParser::parse(
        "<div id=main class='a b'><p class=a>x</p><!--c--><ul><li>1<li class=b>2<li id=l3>3</ul>"
        "<a href='x-y' t=''>{{ v }}</a><input disabled><span aria-checked=true></span></div>"
        "<section><div><p id=deep></p></div></section>");
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const css::StyleSheet sheet = css::parse(text);
    const HtmlNodePtr& root = fixedTree();
    int32_t order = 0;
    for (const css::Rule& rule : sheet.rules) {
        if (rule.order != order++ || rule.selectors.size() != rule.stateSelectors.size())
            std::abort();
        for (const std::string& selector : rule.selectors) {
            if (selector.empty())
                std::abort();
            (void)css::detail::getParsedSelector(selector).size();
            (void)root->querySelectorAll(selector);
            (void)root->children.front()->querySelector(selector);
            if (css::detail::queryScope)
                std::abort();
        }
    }
    return 0;
}
