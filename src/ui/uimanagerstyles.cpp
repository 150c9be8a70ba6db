// The style table, the loading of qxui files with their device and system variants, and the creation
// of widget trees from markup.
#include <algorithm>
#include <memory>

#include <absl/container/inlined_vector.h>

#include "core/exception.h"
#include "core/logger.h"
#include "core/stats.h"
#include "core/statstimer.h"
#include "core/stringutils.h"
#include "markup/qxmldocument.h"
#include "markup/qxmlexception.h"
#include "platform/platform.h"
#include "resources/resourcemanager.h"
#include "script/luaeventcalls.h"
#include "script/luainterface.h"
#include "ui/uimanager.h"

namespace {

constexpr std::string_view kQxuiType = "qxui";
constexpr const char* kMultipleMainWidgets = "cannot have multiple main widgets in qxui files";

bool isDefinitionTag(const std::string& tag) { return !tag.empty() && tag.front() == '&'; }
bool isDeclarationTag(const std::string& tag) { return tag.find('<') != std::string::npos; }

std::string lowerCased(std::string text)
{
    stdext::toLowerCase(text);
    return text;
}

// "/ui/window.qxui" -> "/ui/window": the extension goes only when its "." lies in the last segment.
std::string withoutExtension(const std::string& file)
{
    const size_t dot = file.rfind('.');
    const size_t slash = file.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return file;
    return file.substr(0, dot);
}

// A style with no child widgets (their nodes leave the style as they are made) and no "!" expressions
// (their nodes are rewritten with the values).
bool isAppliedUnchanged(const QXMLNode& style)
{
    for (const QXMLNodePtr& child : style.allChildren()) {
        if (!child || child->isNull())
            continue;
        if (!child->isUnique() || child->tag().starts_with('!'))
            return false;
    }
    return true;
}

} // namespace

void UIManager::importStyleFromNode(const QXMLNodePtr& styleNode)
{
    forgetStyleFailures();
    const std::vector<std::string> parts = stdext::splitString(styleNode->tag(), "<");
    if (parts.size() != 2)
        throw QXMLException(styleNode, "not a valid style declaration");
    std::string name = parts[0];
    std::string base = parts[1];
    stdext::trimSpaces(name);
    stdext::trimSpaces(base);

    // The declaration is changed below (its tag, "__unique"), so the caller's tree is left alone.
    const QXMLNodePtr declaration = styleNode->clone();
    bool unique = false;
    if (!name.empty() && name.front() == '#') {
        name.erase(0, 1);
        declaration->setTag(name);
        const QXMLNodePtr uniqueNode = QXMLNode::createWithTag("__unique", true);
        uniqueNode->write("true");
        declaration->addChild(uniqueNode);
        unique = true;
    }

    // A unique style is replaced only by another unique declaration. The lookup enters nothing, so a
    // declaration that fails below leaves the table as it was.
    if (const auto entry = m_styles.find(name); entry != m_styles.end() && entry->second && !unique &&
                                                 entry->second->valueAt<bool>("__unique", false))
        return;

    const QXMLNodePtr baseStyle = getStyle(base);
    if (!baseStyle)
        throw stdext::exception("base style '{}', is not defined", base);

    const QXMLNodePtr style = baseStyle->clone();
    style->merge(declaration);
    style->setTag(name);
    m_styles[name] = style;
    m_styles[lowerCased(name)] = style;
}

void UIManager::importDocumentStyles(const QXMLNodePtr& document)
{
    for (const QXMLNodePtr& node : document->children())
        if (isDeclarationTag(node->tag()))
            importStyleFromNode(node);
}

const UIStyleKeyPlanPtr& UIManager::stylePlanFor(const QXMLNodePtr& style)
{
    if (const auto it = m_stylePlans.find(style.get()); it != m_stylePlans.end())
        return it->second;
    // Plans of nodes no style and no widget holds any more go before the map grows.
    if (m_stylePlans.size() >= 2 * m_styles.size() + 32)
        absl::erase_if(m_stylePlans, [](const auto& entry) { return entry.second->style.use_count() <= 1; });
    return m_stylePlans[style.get()] = UIWidget::makeStyleKeyPlan(style);
}

QXMLNodePtr UIManager::getStyle(std::string_view styleName)
{
    const std::string name(styleName);
    if (const auto entry = m_styles.find(name); entry != m_styles.end())
        return entry->second;
    if (name.size() < 2 || !name.starts_with("UI"))
        return nullptr;
    // Every "UI" name is the style of the script class of that name.
    const QXMLNodePtr classStyle = QXMLNode::createWithTag(name);
    classStyle->makeValueNode("__class", name);
    m_styles[name] = classStyle;
    m_styles[lowerCased(name)] = classStyle;
    return classStyle;
}

std::string UIManager::getStyleName(std::string_view styleName)
{
    const QXMLNodePtr style = getStyle(styleName);
    return style ? style->tag() : std::string();
}

std::string UIManager::getStyleClass(std::string_view styleName)
{
    const QXMLNodePtr style = getStyle(styleName);
    if (!style)
        return {};
    const QXMLNodePtr classNode = style->get("__class");
    return classNode ? classNode->value() : std::string();
}

bool UIManager::importStyle(const std::string& file, bool checkVariants)
{
    const std::string path = ResourceManager::guessFilePath(file, kQxuiType);
    try {
        const QXMLDocumentPtr document = QXMLDocument::parse(path);
        for (const QXMLNodePtr& node : document->children()) {
            const std::string& tag = node->tag();
            if (tag.empty() || isDefinitionTag(tag))
                continue;
            if (isDeclarationTag(tag))
                importStyleFromNode(node);
        }
    } catch (const std::exception& e) {
        g_logger.error("Failed to import UI styles from '{}': {}", path, e.what());
        return false;
    }

    if (checkVariants) {
        const size_t slash = file.rfind('/');
        const std::string directory = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
        const std::string fileName = slash == std::string::npos ? file : file.substr(slash + 1);
        const size_t dot = fileName.rfind('.');
        const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
        for (const std::string& variantName : {g_platform.getDeviceShortName(), g_platform.getOsShortName()}) {
            if (variantName.empty())
                continue;
            const std::string variant = directory + variantName + "." + stem;
            // Most files have no variants: a missing one is the usual case, not an error.
            if (!g_resources.fileExists(ResourceManager::guessFilePath(variant, kQxuiType)))
                continue;
            importStyle(variant, false);
        }
    }
    return true;
}

QXMLNodePtr UIManager::findMainWidgetNode(const QXMLNodePtr& document)
{
    QXMLNodePtr mainNode;
    for (const QXMLNodePtr& node : document->children()) {
        const std::string& tag = node->tag();
        if (!tag.empty() && (isDefinitionTag(tag) || isDeclarationTag(tag)))
            continue;
        if (mainNode)
            throw stdext::exception("{}", kMultipleMainWidgets);
        mainNode = node;
    }
    return mainNode;
}

UIWidgetPtr UIManager::loadUI(const std::string& file, const UIWidgetPtr& parent)
{
    try {
        const QXMLDocumentPtr document = QXMLDocument::parse(ResourceManager::guessFilePath(file, kQxuiType));
        QXMLNodePtr mainNode;
        for (const QXMLNodePtr& node : document->children()) {
            const std::string& tag = node->tag();
            if (isDefinitionTag(tag))
                continue;
            if (isDeclarationTag(tag)) {
                importStyleFromNode(node);
                continue;
            }
            if (mainNode)
                throw stdext::exception("{}", kMultipleMainWidgets);
            mainNode = node;
        }

        // The device variant first, then the system's, so the system's declarations win.
        struct Variant
        {
            std::string name;
            const char* found;
            const char* missing;
        };
        const Variant variants[] = {
            {g_platform.getDeviceShortName(), "Found device style '{}' for '{}'", "No device ui found for '{}', reason: '{}'"},
            {g_platform.getOsShortName(), "Found os style '{}' for '{}'", "No os ui found for '{}', reason: '{}'"},
        };
        for (const Variant& variant : variants) {
            try {
                const std::string path = ResourceManager::guessFilePath(withoutExtension(file) + "." + variant.name, kQxuiType);
                const QXMLDocumentPtr variantDocument = QXMLDocument::parse(path);
                g_logger.info(fmt::runtime(variant.found), variant.name, file);
                importDocumentStyles(variantDocument);
                if (QXMLNodePtr variantMain = findMainWidgetNode(variantDocument))
                    mainNode = std::move(variantMain);
            } catch (const std::exception& e) {
                g_logger.log(Fw::LogTrace, fmt::format(fmt::runtime(variant.missing), file, e.what()));
            }
        }

        if (!mainNode) {
            g_logger.debug("Failed to load a widget from '{}'", file);
            return nullptr;
        }
        return createWidgetFromQXML(mainNode, parent);
    } catch (const std::exception& e) {
        g_logger.logTraced(Fw::LogError, fmt::format("Failed to load UI from '{}': ", file), e.what());
        return nullptr;
    }
}

UIWidgetPtr UIManager::loadUIFromString(const std::string& text, const UIWidgetPtr& parent)
{
    UIWidgetPtr widget;
    try {
        const QXMLDocumentPtr document = QXMLDocument::parseText(text, "(string)");
        for (const QXMLNodePtr& node : document->children()) {
            const std::string& tag = node->tag();
            if (isDefinitionTag(tag))
                continue;
            if (isDeclarationTag(tag)) {
                importStyleFromNode(node);
                continue;
            }
            if (widget)
                throw stdext::exception("{}", kMultipleMainWidgets);
            widget = createWidgetFromQXML(node, parent);
        }
        return widget;
    } catch (const std::exception& e) {
        // A window that no caller receives would stay on screen with nobody to close it.
        if (widget && !widget->isDestroyed())
            widget->destroy();
        g_logger.logTraced(Fw::LogError, "Failed to load UI from string: ", e.what());
        return nullptr;
    }
}

UIWidgetPtr UIManager::createWidget(std::string_view styleName, const UIWidgetPtr& parent)
{
    try {
        return createWidgetOnNewPath(styleName, nullptr, parent);
    } catch (const std::exception& e) {
        g_logger.error("Failed to create widget from style '{}': {}", styleName, e.what());
        return nullptr;
    }
}

UIWidgetPtr UIManager::createWidgetFromQXML(const QXMLNodePtr& widgetNode, const UIWidgetPtr& parent)
{
    return createWidgetOnNewPath(widgetNode->tag(), widgetNode, parent);
}

UIWidgetPtr UIManager::createWidgetOnNewPath(std::string_view styleName, const QXMLNodePtr& widgetNode,
                                             const UIWidgetPtr& parent)
{
    struct PathRestore
    {
        size_t& from;
        const size_t outer;
        ~PathRestore() { from = outer; }
    } restore{m_expandingFrom, m_expandingFrom};
    m_expandingFrom = m_expandingStyles.size();
    return createWidgetTree(styleName, widgetNode, parent);
}

void UIManager::setNativeWidgetMaker(const std::string& className, UIWidgetPtr (*maker)())
{
    m_nativeMakers.insert_or_assign(className, NativeWidgetMaker{g_lua.getGlobalNativeFunction(className, "create"), maker,
                                                                  LuaInterface::GlobalFieldName(className, "create")});
}

UIWidgetPtr UIManager::makeWidgetOfClass(const std::string& className)
{
    const auto native = m_nativeMakers.find(className);
    if (native == m_nativeMakers.end() || !native->second.scriptForm || !g_lua.isOwnerThread() ||
        !g_lua.isInitialized() || g_lua.getGlobalNativeFunction(native->second.create) != native->second.scriptForm)
        return g_lua.callGlobalField<UIWidgetPtr>(className, "create");
    // As the script call would: one event level, timed under the same name.
    const luabinder::EventDepthGuard depth(className, "create");
    if (!depth.entered())
        return nullptr;
    StatsTimer timer(Fw::StatsScriptCalls, g_stats.isPaused() ? std::string() : luabinder::statsKey(className, "create"));
    return native->second.make();
}

UIWidgetPtr UIManager::createWidgetTree(std::string_view styleName, const QXMLNodePtr& widgetNode,
                                        const UIWidgetPtr& parent)
{
    const QXMLNodePtr found = getStyle(styleName);
    if (!found)
        throw stdext::exception("'{}' is not a defined style", styleName);
    if (m_expandingStyles.size() - m_expandingFrom >= static_cast<size_t>(QXMLDocument::kMaxDepth))
        throw stdext::exception("widget '{}' is nested deeper than {} levels", styleName, QXMLDocument::kMaxDepth);

    // A widget made by the style's name from a style that nothing changes as it is applied keeps the
    // table's node itself (scripts only ever see copies of nodes, as tables); any other widget gets a
    // copy merged with its widget node, which its keys and children may change.
    const bool shared = !widgetNode && found->tag() == styleName && isAppliedUnchanged(*found);
    const QXMLNodePtr style = shared ? found : found->clone();
    // The child widgets the style itself declares, told apart from those of the widget node: only the
    // style's own can lead back to a style being expanded.
    absl::InlinedVector<const QXMLNode*, 8> declaredByStyle;
    if (!shared) {
        for (const QXMLNodePtr& child : style->allChildren())
            if (child && !child->isUnique())
                declaredByStyle.push_back(child.get());
        if (widgetNode) {
            style->merge(widgetNode);
        } else {
            // What merging a node with only the name would leave.
            style->setTag(std::string(styleName));
            style->setSource(nullptr, -1);
        }
    }

    const std::string className = style->at("__class")->value();
    UIWidgetPtr widget = makeWidgetOfClass(className);
    if (!widget)
        throw stdext::exception("unable to create widget of type '{}'", className);

    m_expandingStyles.push_back(found.get());
    struct PathPop
    {
        std::vector<const QXMLNode*>& path;
        ~PathPop() { path.pop_back(); }
    } pop{m_expandingStyles};
    try {
        if (parent) {
            const int32_t index = parent->getInsertIndex();
            if (index < 0) {
                parent->addChild(widget);
            } else {
                parent->insertChild(index, widget);
                parent->setInsertIndex(-1);
            }
        }
        widget->callLuaField<void>("onCreate");
        if (shared) {
            // Held: a script may clear the table while the style is applied.
            const UIStyleKeyPlanPtr plan = stylePlanFor(found);
            widget->setSharedStyle(style, plan.get());
            widget->callLuaField<void>("onSetup");
            return widget;
        }
        widget->setStyleFromNode(style);

        // A copy of the list: the child nodes leave the style as their widgets are made.
        for (const QXMLNodePtr& child : QXMLNodeSnapshot(style->allChildren().begin(), style->allChildren().end())) {
            if (!child || child->isNull() || child->isUnique())
                continue;
            if (widget->isDestroyed())
                break;
            if (std::find(declaredByStyle.begin(), declaredByStyle.end(), child.get()) != declaredByStyle.end()) {
                const QXMLNodePtr childStyle = getStyle(child->tag());
                const auto path = m_expandingStyles.begin() + static_cast<std::ptrdiff_t>(m_expandingFrom);
                if (childStyle && std::find(path, m_expandingStyles.end(), childStyle.get()) != m_expandingStyles.end())
                    throw stdext::exception("style '{}' contains itself through its child '{}'", found->tag(),
                                            child->tag());
            }
            createWidgetTree(child->tag(), child, widget);
            style->removeChild(child);
        }
        widget->callLuaField<void>("onSetup");
    } catch (const std::exception&) {
        // A half-built widget would stay in its parent with no caller holding it.
        if (!widget->isDestroyed())
            widget->destroy();
        throw;
    }
    return widget;
}
