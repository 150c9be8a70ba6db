// The HTML documents of script modules (g_html): loading a module's HTML file into styled widgets
// under a parent, building fragments in a loaded document, finding and destroying documents, and the
// style sheets every later build applies.
//
// Thread ownership: logic thread (the Lua thread) only; builds raise script handlers synchronously,
// and those may load, build into or destroy documents, the one being built included. Documents are
// therefore held by shared pointers: a build keeps its own, whatever the registry does meanwhile.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "html/cssparser.h"
#include "html/htmlnode.h"
#include "html/htmlparser.h"
#include "ui/uiwidget.h"

struct HtmlDocument
{
    HtmlNodePtr root;
    // Set only in the working copy one fragment build makes.
    HtmlNodePtr fragmentRoot;
    std::string moduleName;
    // The file it was loaded from, for messages.
    std::string path;
    std::vector<css::StyleSheet> styleSheets;
    // A radio input's "name" to its group widget; no entry is ever empty.
    std::unordered_map<std::string, UIWidgetPtr> radioGroups;
};
using HtmlDocumentPtr = std::shared_ptr<HtmlDocument>;

// A node's outer HTML as a script event argument. It is written out when the event pushes its
// arguments, which happens only once a handler was found: a page's whole markup, serialised for every
// widget and attribute of it, would otherwise cost time quadratic in the page for events nobody
// handles. The node must outlive the event call.
struct HtmlMarkupArgument
{
    const HtmlNode* node = nullptr;
};
int pushScriptValue(const HtmlMarkupArgument& markup);

class HtmlManager
{
public:
    // Elements nested deeper than this below a build's parent build no widget: the widget tree is
    // drawn and destroyed recursively.
    static constexpr size_t kMaxBuildDepth = 1000;
    // One build (a load or a fragment) makes at most this many widgets; past it, it logs one error and
    // builds nothing more. Each widget costs kilobytes, and a page from a server could ask for
    // millions.
    static constexpr size_t kMaxBuildWidgets = 100'000;

    HtmlManager();
    ~HtmlManager();
    HtmlManager(const HtmlManager&) = delete;
    HtmlManager& operator=(const HtmlManager&) = delete;

    // The document id; 0 when the file holds no node. A file or linked sheet that can't be read
    // throws to the caller (the document stays registered when the build had begun).
    uint32_t load(const std::string& moduleName, const std::string& fileName, UIWidgetPtr parent);
    // The widget of the fragment's last top-level node; null for an unknown document or no parent.
    // Every top-level node that built a widget is linked under the parent's node where its widget
    // stands; inserted, the top-level widgets take the positions from the parent's insert index on.
    UIWidgetPtr createWidgetFromHTML(std::string html, const UIWidgetPtr& parent, uint32_t documentId);
    void destroy(uint32_t documentId);
    void addGlobalStyle(const std::string& path);
    // The process keeps its global sheets to the end; a test that added some drops them again.
    void clearGlobalStyles() { m_globalStyleSheets.clear(); }
    UIWidgetPtr getRootWidget(uint32_t documentId);

    // Valid until the registry next changes; null for an unknown id.
    HtmlDocument* getDocument(uint32_t documentId);
    HtmlDocumentPtr findDocument(uint32_t documentId) const;
    size_t getDocumentCount() const { return m_documents.size(); }
    // Gives the widgets the module names of the registered documents (for the duplicate-id warning
    // and "inherit-text"); the constructor does it, the script registration again.
    void installDocumentModuleLookup();
    // Destroys every document with its widgets and radio groups, then empties the registry.
    void destroyDocuments();

    // The build shared by load and createWidgetFromHTML.
    UIWidgetPtr buildDocument(const HtmlDocumentPtr& document, const UIWidgetPtr& parent, const std::string& moduleName,
                              uint32_t documentId);
    // The widgets of one node's subtree under parent, in pre-order, appended to created; the node's
    // own widget, or null when it builds none.
    UIWidgetPtr createWidgetForNode(const HtmlNodePtr& node, const UIWidgetPtr& parent, uint32_t documentId,
                                    const std::string& moduleName, std::vector<UIWidgetPtr>& created);
    void applyNodeToWidget(const UIWidgetPtr& widget, const HtmlNodePtr& node,
                           std::unordered_map<std::string, UIWidgetPtr>& radioGroups, const std::string& moduleName);
    static std::string translateAttributeName(const std::string& styleName, const std::string& tag,
                                              const std::string& name);
    void attachRadioGroup(const HtmlNodePtr& node, std::unordered_map<std::string, UIWidgetPtr>& radioGroups);

    // The widget limit of each build; kMaxBuildWidgets unless a test sets a smaller one.
    void setBuildWidgetLimit(size_t limit) { m_buildWidgetLimit = limit; }
    size_t getBuildWidgetLimit() const { return m_buildWidgetLimit; }
    // The node limit of each document and fragment read; HtmlParser::kMaxDocumentNodes unless a test
    // sets a smaller one.
    void setDocumentNodeLimit(size_t limit) { m_documentNodeLimit = limit; }
    size_t getDocumentNodeLimit() const { return m_documentNodeLimit; }

private:
    // What one build collects: the created widgets in pre-order, whether the depth warning was given
    // and whether the widget limit was reached.
    struct BuildState
    {
        uint32_t documentId = 0;
        std::string moduleName;
        // What the widget limit's error names: the document's file, or a fragment built into it.
        std::string source{};
        std::vector<UIWidgetPtr> created{};
        bool depthWarned = false;
        bool full = false;
    };

    UIWidgetPtr buildSubtree(const HtmlNodePtr& node, const UIWidgetPtr& parent, BuildState& build);
    UIWidgetPtr createOneWidget(const HtmlNodePtr& node, const UIWidgetPtr& parent, BuildState& build);
    void applyAttributes(const UIWidgetPtr& widget, const HtmlNodePtr& node, const std::string& moduleName);
    // The tree of a document's or fragment's text; one error naming the source when the node limit
    // cut it short.
    HtmlNodePtr readDocument(std::string_view text, const std::string& moduleName, const std::string& source) const;
    // The nodes a fragment build's sheets can style, when they are the linked nodes' own subtrees
    // (htmlcascade::applyStyleSheetToFresh); nothing when anything else in root might take a style or
    // the build's handlers changed a tree before the links.
    std::optional<std::vector<HtmlNodePtr>> newNodesOnly(const HtmlNodePtr& root,
                                                         const std::vector<HtmlNodePtr>& linked, bool treesKept,
                                                         uint64_t indexedByLink);
    // After a build: its nodes left unprocessed, which later sheet passes can still style.
    void keepUnstyled(const BuildState& build);
    void dropStyledOrGone();

    std::unordered_map<uint32_t, HtmlDocumentPtr> m_documents;
    uint32_t m_lastDocumentId = 0;
    std::vector<css::StyleSheet> m_globalStyleSheets;
    size_t m_buildWidgetLimit = kMaxBuildWidgets;
    size_t m_documentNodeLimit = HtmlParser::kMaxDocumentNodes;
    // Nodes whose widgets a build made and left unprocessed (a build cut short, a handler that
    // destroyed a widget before its turn); they can take a style in any later sheet pass.
    std::vector<HtmlNodeWeakPtr> m_unstyled;
    // Builds running on the stack: a build started by a handler of another sees its nodes unstyled.
    int m_buildDepth = 0;
};

extern HtmlManager g_html;
