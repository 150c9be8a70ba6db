// Parsed selectors and the matcher behind HtmlNode's queries. A selector text is parsed once into
// steps, subject compound first, and cached; a query gathers candidates for the subject from the
// root's indexes (or a walk) and matches each right to left.
//
// Thread ownership: the parse cache and the query scope are per thread; queries do not nest.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "html/htmlnode.h"

namespace css {

enum class AttributeOp : int32_t
{
    Exists = 0,
    Equals = 1,
    Includes = 2,
    Prefix = 3,
    Suffix = 4,
    Substring = 5,
    DashMatch = 6,
};

struct AttributeSelector
{
    std::string name;
    std::string value;
    AttributeOp op = AttributeOp::Exists;
};

struct CompoundSelector
{
    std::string tag;
    std::string id;
    std::vector<std::string> classes;
    std::vector<AttributeSelector> attributes;
    std::vector<std::string> pseudoClasses;
};

enum class Combinator : int32_t
{
    Descendant = 0,
    Child = 1,
    Adjacent = 2,
    Sibling = 3,
};

struct SelectorStep
{
    CompoundSelector compound;
    // Relates this compound to the next step's, the one written to its left.
    Combinator combinator = Combinator::Descendant;
};

using ParsedSelector = std::vector<SelectorStep>;

namespace detail {

// The cache holds at most this many texts between two top-level queries.
constexpr size_t kParseCacheLimit = 4096;

// The node the running query was called on; null outside queries.
extern thread_local const HtmlNode* queryScope;

std::vector<std::string> splitQueryList(std::string_view text);
std::vector<std::string> tokenizeSelector(std::string_view text);
CompoundSelector parseCompound(std::string_view text);
ParsedSelector parseSelector(std::string_view text);
// The reference stays valid until the next top-level query begins or, outside queries, until the
// next call: either may empty a full cache.
const ParsedSelector& getParsedSelector(const std::string& text);
size_t parseCacheSize();

// Keeps the cache from being emptied while parses it handed out are in use (queries and the nested
// matching of selector-list pseudo-classes).
class ParseHold
{
public:
    ParseHold();
    ~ParseHold();
    ParseHold(const ParseHold&) = delete;
    ParseHold& operator=(const ParseHold&) = delete;
};

// Sets the query scope for one top-level query and clears it at the end; empties a full parse cache
// first, while no parse is held.
class QueryScope
{
public:
    explicit QueryScope(const HtmlNode* scope);
    ~QueryScope();
    QueryScope(const QueryScope&) = delete;
    QueryScope& operator=(const QueryScope&) = delete;

private:
    ParseHold m_hold;
};

// isInsideScope for many nodes of one tree: every node met on the way up is remembered, so the
// candidates of a deep tree cost one walk in all instead of one walk each. Valid while the tree is not
// edited; a null scope holds every node.
class ScopeTest
{
public:
    explicit ScopeTest(const HtmlNode* scope) : m_scope(scope) {}
    bool inside(const HtmlNode* node);

private:
    const HtmlNode* m_scope;
    std::unordered_map<const HtmlNode*, bool> m_known;
};

// The live elements of an index list inside the scope, each once, in list order.
void takeIndexed(const HtmlIndexList& list, ScopeTest& scope, std::vector<HtmlNodePtr>& out);
void collectCandidates(const HtmlNodePtr& node, const ParsedSelector& steps, std::vector<HtmlNodePtr>& out);
// Lists the nodes one piece of a selector list may match (any superset of its matches).
using CandidateCollector = std::function<void(const ParsedSelector& steps, std::vector<HtmlNodePtr>& out)>;
// The elements the comma-separated selectors match under scope: each once, in the order the pieces
// find them, the scope itself left out; pieces that do not parse match nothing.
std::vector<HtmlNodePtr> selectAll(const HtmlNodePtr& scope, const std::string& selectors,
                                   const CandidateCollector& collect);
bool matchSelector(const HtmlNodePtr& node, const ParsedSelector& steps, size_t index);
bool matchCompound(const HtmlNodePtr& node, const CompoundSelector& compound);
bool matchPseudoClass(const HtmlNodePtr& node, std::string_view text);
bool matchNth(int32_t position, std::string_view expression);
bool isInsideScope(const HtmlNode* node, const HtmlNode* scope);
bool hasNodeTypePseudoClass(const CompoundSelector& compound);

// Matches many nodes against one parsed selector, remembering the (node, step) searches that failed
// so that backtracking over descendant and sibling combinators visits each pair once.
class SelectorMatcher
{
public:
    explicit SelectorMatcher(const ParsedSelector& steps);
    bool matches(const HtmlNodePtr& node, size_t index = 0);

private:
    enum class Search : uint8_t
    {
        Node,       // this node from this step
        Ancestors,  // this node or one of its ancestors
        Preceding,  // this element or one of the elements before it
    };
    struct Key
    {
        const HtmlNode* node;
        size_t index;
        Search search;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key& key) const;
    };

    const ParsedSelector& m_steps;
    // Some combinator (descendant, sibling) offers more than one node to go on with.
    bool m_branches = false;
    // Every search here has failed (it is emptied after a success, whose open searches are unfinished).
    std::unordered_set<Key, KeyHash> m_failed;
};

} // namespace detail
} // namespace css
