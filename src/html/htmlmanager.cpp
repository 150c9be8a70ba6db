// The document registry and the build sequence that turns a document or fragment into widgets.
#include "html/htmlmanager.h"

#include <algorithm>
#include <iterator>

#include <fmt/format.h>

#include "core/logger.h"
#include "html/cssselector.h"
#include "html/htmlcascade.h"
#include "html/htmlparser.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "ui/uimanager.h"
#include "ui/uiwidget.h"

HtmlManager g_html;

int pushScriptValue(const HtmlMarkupArgument& markup)
{
    g_lua.pushString(markup.node ? markup.node->outerHTML() : std::string());
    return 1;
}

namespace {

constexpr std::string_view kBlanks = " \t\n\v\f\r";

std::string modulePath(const std::string& moduleName) { return "/modules/" + moduleName + "/"; }

// What messages about a fragment built into a document name.
std::string fragmentSource(const std::string& documentPath) { return "an HTML fragment in " + documentPath; }

bool isLive(const UIWidgetPtr& widget) { return widget && !widget->isDestroyed(); }

HtmlNodePtr nodeOf(const UIWidgetPtr& widget)
{
    return widget ? std::dynamic_pointer_cast<HtmlNode>(widget->getHtmlNode()) : nullptr;
}

// Links the nodes of a fragment's top-level widgets under the parent's node, in their order, each
// where its widget stands, so the node children keep the order of the widgets. Returns the nodes
// linked, in the order they entered the indexes.
std::vector<HtmlNodePtr> linkTopNodes(const UIWidgetPtr& parent, const std::vector<UIWidgetPtr>& tops,
                                      const HtmlNodePtr& fragmentRoot)
{
    std::vector<HtmlNodePtr> linked;
    const HtmlNodePtr parentNode = nodeOf(parent);
    if (!parentNode)
        return linked;
    // The fragment is dropped after the build: its html elements give their children up at once.
    // Held until the links are made: they may be the last owners of nodes not linked.
    std::vector<std::vector<HtmlNodePtr>> released;
    for (const UIWidgetPtr& top : tops) {
        const HtmlNodePtr node = nodeOf(top);
        const HtmlNodePtr up = node ? node->getParent() : nullptr;
        if (up && up != parentNode && up->getParent() == fragmentRoot)
            released.push_back(up->releaseChildren());
    }
    // Handlers of the build may have destroyed or moved some of them.
    std::vector<UIWidgetPtr> placed;
    placed.reserve(tops.size());
    for (const UIWidgetPtr& top : tops)
        if (isLive(top) && top->getParent() == parent && nodeOf(top))
            placed.push_back(top);
    if (placed.empty())
        return linked;

    // Side by side, as a build leaves them: every node goes before the node of the first widget after
    // the last of them, found once, and at a position counted once.
    bool together = true;
    for (size_t i = 0; together && i + 1 < placed.size(); ++i)
        together = placed[i]->getNextWidget() == placed[i + 1];
    if (!together) {
        // From the last standing back: the widget after each is then linked already or none of these.
        std::sort(placed.begin(), placed.end(), [&parent](const UIWidgetPtr& a, const UIWidgetPtr& b) {
            return parent->getChildIndex(a) > parent->getChildIndex(b);
        });
        for (const UIWidgetPtr& top : placed) {
            const HtmlNodePtr node = nodeOf(top);
            parent->placeChildHtmlNode(top);
            if (node->getParent() == parentNode)
                linked.push_back(node);
        }
        return linked;
    }
    HtmlNodePtr before;
    for (UIWidgetPtr next = placed.back()->getNextWidget(); next && !before; next = next->getNextWidget())
        before = nodeOf(next);
    // A node that is not a child (its widget's node stands elsewhere) places nothing: append.
    const auto positionOfBefore = [&parentNode, &before]() -> size_t {
        const std::vector<HtmlNodePtr>& children = parentNode->children;
        const auto it = before ? std::find(children.begin(), children.end(), before) : children.end();
        if (it == children.end())
            before.reset();
        return static_cast<size_t>(it - children.begin());
    };
    size_t at = positionOfBefore();
    for (const UIWidgetPtr& top : placed) {
        const HtmlNodePtr node = nodeOf(top);
        // Checked each time: a handler of the edit (a renamed HTML id) may change the children.
        const std::vector<HtmlNodePtr>& children = parentNode->children;
        if (!isLive(top) || !node || node->getParent() == parentNode)
            continue;
        if (at > children.size() || (at < children.size() ? children[at] != before : static_cast<bool>(before)))
            at = positionOfBefore();
        parentNode->insertChild(node, at);
        if (node->getParent() == parentNode) {
            linked.push_back(node);
            ++at;
        }
    }
    return linked;
}

} // namespace

HtmlManager::HtmlManager() { installDocumentModuleLookup(); }

void HtmlManager::installDocumentModuleLookup()
{
    UIWidget::setHtmlDocumentModuleLookup([this](uint32_t id) -> std::optional<std::string> {
        if (const auto it = m_documents.find(id); it != m_documents.end())
            return it->second->moduleName;
        return std::nullopt;
    });
}

HtmlNodePtr HtmlManager::readDocument(std::string_view text, const std::string& moduleName,
                                      const std::string& source) const
{
    HtmlParseResult parsed = HtmlParser::read(text, m_documentNodeLimit);
    if (parsed.cut)
        g_logger.error("[{}] {}: more than {} HTML nodes; the rest is not read", moduleName, source,
                       m_documentNodeLimit);
    return std::move(parsed.root);
}

HtmlManager::~HtmlManager()
{
    UIWidget::setHtmlDocumentModuleLookup(nullptr);
    // Widgets are not destroyed here: the interface has been torn down before.
    m_documents.clear();
}

HtmlDocument* HtmlManager::getDocument(uint32_t documentId)
{
    const auto it = m_documents.find(documentId);
    return it == m_documents.end() ? nullptr : it->second.get();
}

HtmlDocumentPtr HtmlManager::findDocument(uint32_t documentId) const
{
    const auto it = m_documents.find(documentId);
    return it == m_documents.end() ? nullptr : it->second;
}

uint32_t HtmlManager::load(const std::string& moduleName, const std::string& fileName, UIWidgetPtr parent)
{
    const std::string path = modulePath(moduleName) + fileName;
    const std::string text = g_resources.readFileContents(path);
    HtmlNodePtr root = readDocument(text, moduleName, path);
    if (root->children.empty())
        return 0;
    if (!parent)
        parent = g_ui.getRootWidget();

    const uint32_t id = ++m_lastDocumentId;
    auto document = std::make_shared<HtmlDocument>();
    document->root = std::move(root);
    document->moduleName = moduleName;
    document->path = path;
    // Registered before anything is built: handlers of the build can find it by its id.
    m_documents[id] = document;
    buildDocument(document, parent, moduleName, id);
    return id;
}

UIWidgetPtr HtmlManager::createWidgetFromHTML(std::string html, const UIWidgetPtr& parent, uint32_t documentId)
{
    const HtmlDocumentPtr document = findDocument(documentId);
    // A fragment without a parent would make widgets nobody holds.
    if (!document || !parent)
        return nullptr;
    const size_t first = html.find_first_not_of(kBlanks);
    if (first == std::string::npos)
        html.clear();
    else
        html = html.substr(first, html.find_last_not_of(kBlanks) - first + 1);
    if (!(html.size() > 5 && html.starts_with("<html>")))
        html = "<html>" + html + "</html>";

    // The fragment's sheets and new radio groups stay in this copy: the document never sees them.
    auto working = std::make_shared<HtmlDocument>();
    working->root = document->root;
    working->moduleName = document->moduleName;
    working->path = document->path;
    working->styleSheets = document->styleSheets;
    working->radioGroups = document->radioGroups;
    working->fragmentRoot = readDocument(html, working->moduleName, fragmentSource(working->path));
    return buildDocument(working, parent, working->moduleName, documentId);
}

UIWidgetPtr HtmlManager::buildDocument(const HtmlDocumentPtr& document, const UIWidgetPtr& parent,
                                       const std::string& moduleName, uint32_t documentId)
{
    const std::string basePath = modulePath(moduleName);
    const int32_t insertIndex = parent ? parent->getInsertIndex() : -1;
    const bool insertMode = insertIndex >= 0;
    const bool fragment = static_cast<bool>(document->fragmentRoot);
    const HtmlNodePtr scanNode = fragment ? document->fragmentRoot : document->root;
    const HtmlNodePtr parentNode = parent ? std::dynamic_pointer_cast<HtmlNode>(parent->getHtmlNode()) : nullptr;

    BuildState build{.documentId = documentId,
                     .moduleName = moduleName,
                     .source = fragment ? fragmentSource(document->path) : document->path};
    const uint64_t indexedAtStart = HtmlNode::indexedCount();
    // Also when a handler's error ends the build: what it made and left unstyled is remembered.
    struct Running
    {
        HtmlManager& manager;
        const BuildState& build;
        explicit Running(HtmlManager& m, const BuildState& b) : manager(m), build(b) { ++manager.m_buildDepth; }
        ~Running()
        {
            --manager.m_buildDepth;
            manager.keepUnstyled(build);
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
    } running(*this, build);
    UIWidgetPtr lastWidget;
    // The top-level widgets made under the parent, in order.
    std::vector<UIWidgetPtr> tops;
    // The insert index this build set for the next top-level widget, -1 while it set none.
    int32_t followingIndex = -1;
    std::string scriptText;
    std::string scriptMarkup;
    // Copies: handlers run inside the loop and may edit the very lists walked here.
    const std::vector<HtmlNodePtr> top = scanNode->children;
    for (const HtmlNodePtr& node : top) {
        if (node->tag == "style") {
            document->styleSheets.push_back(htmlcascade::readStyleSheet(node->textContent(), {build.source, true}));
        } else if (node->tag == "link") {
            if (node->hasAttr("href")) {
                const std::string file = basePath + node->getAttr("href");
                document->styleSheets.push_back(htmlcascade::readStyleSheet(g_resources.readFileContents(file), {file}));
            }
        } else if (node->tag == "script") {
            scriptText = node->text;
            scriptMarkup = node->outerHTML();
        } else if (node->tag == "html") {
            const std::vector<HtmlNodePtr> children = node->children;
            for (const HtmlNodePtr& child : children) {
                if (build.full)
                    break;
                if (fragment && parentNode)
                    htmlcascade::seedFragmentChild(child, parent);
                lastWidget = nullptr;
                if (isLive(parent))
                    lastWidget = buildSubtree(child, parent, build);
                if (!isLive(lastWidget) || lastWidget->getParent() != parent)
                    continue;
                tops.push_back(lastWidget);
                // Inserted, the top-level widgets stand side by side in their order, not the first
                // at the position and the others at the end.
                if (insertMode) {
                    followingIndex = parent->getChildIndex(lastWidget) + 1;
                    parent->setInsertIndex(followingIndex);
                }
            }
        }
    }
    // Not left for a child some later call makes.
    if (followingIndex >= 0 && parent->getInsertIndex() == followingIndex)
        parent->setInsertIndex(-1);
    if (!lastWidget) {
        // Unstyled, its nodes still join the document, where a later build's sheets reach them.
        if (fragment && isLive(parent))
            linkTopNodes(parent, tops, document->fragmentRoot);
        return nullptr;
    }

    if (!scriptText.empty() && isLive(lastWidget))
        lastWidget->callLuaField("__scriptHtml", moduleName, scriptText, scriptMarkup);
    // Every top-level node goes where its widget went: sheets, queries and removals then reach all
    // of them.
    const uint64_t indexedBeforeLink = HtmlNode::indexedCount();
    std::vector<HtmlNodePtr> linked;
    if (fragment && isLive(parent))
        linked = linkTopNodes(parent, tops, document->fragmentRoot);

    const std::optional<std::vector<HtmlNodePtr>> fresh =
        fragment ? newNodesOnly(document->root, linked, indexedBeforeLink == indexedAtStart,
                                HtmlNode::indexedCount() - indexedBeforeLink)
                 : std::nullopt;
    // The declarations count on from one sheet to the next, the same in every build of the document.
    uint32_t order = 1;
    const auto applySheet = [&](const css::StyleSheet& sheet) {
        order = fresh ? htmlcascade::applyStyleSheetToFresh(document->root, sheet, *fresh, order)
                      : htmlcascade::applyStyleSheet(document->root, sheet, order);
    };
    for (size_t i = 0; i < m_globalStyleSheets.size(); ++i)
        applySheet(m_globalStyleSheets[i]);
    for (size_t i = 0; i < document->styleSheets.size(); ++i)
        applySheet(document->styleSheets[i]);

    for (const UIWidgetPtr& widget : build.created) {
        if (!isLive(widget))
            continue;
        const HtmlNodePtr node = std::dynamic_pointer_cast<HtmlNode>(widget->getHtmlNode());
        if (!node)
            continue;
        applyNodeToWidget(widget, node, document->radioGroups, moduleName);
        if (!isLive(widget))
            continue;
        widget->scheduleHtmlUpdate(UIWidget::FlagHtmlLayoutDirty);
        widget->callLuaField("onCreateByHTML", node->tag, node->attributes, moduleName,
                             HtmlMarkupArgument{node.get()});
    }
    if (fragment && isLive(lastWidget))
        lastWidget->noteMeasuredChange(insertMode);
    // Rows put into a table or a row group leave the runs beside them as they are (a table is no
    // flow of lines), and its rows are not read through for them.
    const DisplayType parentDisplay = isLive(parent) ? parent->getDisplay() : DisplayType::None;
    const bool rowsOnly =
        (parentDisplay == DisplayType::Table || parentDisplay == DisplayType::TableRowGroup ||
         parentDisplay == DisplayType::TableHeaderGroup || parentDisplay == DisplayType::TableFooterGroup) &&
        std::none_of(tops.begin(), tops.end(), [](const UIWidgetPtr& top) { return isLive(top) && UIWidget::isInlineInFlow(*top); });
    if (fragment && isLive(parent) && !rowsOnly)
        parent->refitTextRuns();
    return lastWidget;
}

std::optional<std::vector<HtmlNodePtr>> HtmlManager::newNodesOnly(const HtmlNodePtr& root,
                                                                 const std::vector<HtmlNodePtr>& linked,
                                                                 bool treesKept, uint64_t indexedByLink)
{
    // A handler that moved nodes before the link may have put one in root's indexes ahead of the
    // others, or into the fragment; an outer build's nodes still wait for their styles.
    if (!treesKept || m_buildDepth != 1 || !root || linked.empty() || !root->indexesWholeTree())
        return std::nullopt;
    // The links entered the linked subtrees in root's indexes, and nothing else.
    uint64_t elements = 0;
    std::vector<const HtmlNode*> pending;
    for (const HtmlNodePtr& top : linked) {
        if (!top || !css::detail::isInsideScope(top.get(), root.get()))
            return std::nullopt;
        pending.push_back(top.get());
        while (!pending.empty()) {
            const HtmlNode* node = pending.back();
            pending.pop_back();
            elements += node->isElement() ? 1 : 0;
            for (const HtmlNodePtr& child : node->children)
                pending.push_back(child.get());
        }
    }
    if (elements != indexedByLink)
        return std::nullopt;
    dropStyledOrGone();
    for (const HtmlNodeWeakPtr& ref : m_unstyled) {
        if (const HtmlNodePtr node = ref.lock(); node && css::detail::isInsideScope(node.get(), root.get()))
            return std::nullopt;
    }
    // In the order the links entered them: the subtrees are disjoint, so a rule writes the same
    // whichever of them it meets first.
    std::vector<HtmlNodePtr> fresh;
    for (const HtmlNodePtr& top : linked) {
        std::vector<HtmlNodePtr> nodes = htmlcascade::unstyledNodes(top);
        fresh.insert(fresh.end(), std::make_move_iterator(nodes.begin()), std::make_move_iterator(nodes.end()));
    }
    return fresh;
}

void HtmlManager::dropStyledOrGone()
{
    std::erase_if(m_unstyled, [](const HtmlNodeWeakPtr& ref) {
        const HtmlNodePtr node = ref.lock();
        return !node || node->processed || node->widget.expired();
    });
}

void HtmlManager::keepUnstyled(const BuildState& build)
{
    dropStyledOrGone();
    for (const UIWidgetPtr& widget : build.created) {
        const HtmlNodePtr node = widget ? std::dynamic_pointer_cast<HtmlNode>(widget->getHtmlNode()) : nullptr;
        if (node && !node->processed && !node->widget.expired())
            m_unstyled.push_back(node);
    }
}

void HtmlManager::destroy(uint32_t documentId)
{
    const HtmlDocumentPtr document = findDocument(documentId);
    if (!document)
        return;
    // Out of the registry first: a handler of the destruction that destroys it again finds nothing.
    m_documents.erase(documentId);
    std::vector<UIWidgetPtr> widgets;
    if (const HtmlNodePtr html = document->root->querySelector("html"))
        for (const HtmlNodePtr& child : html->children)
            if (UIWidgetPtr widget = child->widget.lock())
                widgets.push_back(std::move(widget));
    for (const UIWidgetPtr& widget : widgets)
        if (!widget->isDestroyed())
            widget->destroy();
    const auto groups = std::move(document->radioGroups);
    document->radioGroups.clear();
    for (const auto& [name, group] : groups)
        if (isLive(group))
            group->destroy();
}

void HtmlManager::destroyDocuments()
{
    std::vector<uint32_t> ids;
    ids.reserve(m_documents.size());
    for (const auto& [id, document] : m_documents)
        ids.push_back(id);
    for (const uint32_t id : ids)
        destroy(id);
    m_documents.clear();
}

void HtmlManager::addGlobalStyle(const std::string& path)
{
    m_globalStyleSheets.push_back(htmlcascade::readStyleSheet(g_resources.readFileContents(path), {path}));
}

UIWidgetPtr HtmlManager::getRootWidget(uint32_t documentId)
{
    const HtmlDocumentPtr document = findDocument(documentId);
    if (!document)
        return nullptr;
    const HtmlNodePtr first = document->root->querySelector("html > :first");
    return first ? first->widget.lock() : nullptr;
}
