// Resolution of qxml variables.
#include "markup/qxmlvariables.h"

#include <algorithm>

#include "core/logger.h"
#include "markup/qxmldocument.h"
#include "markup/qxmlnode.h"
#include "markup/qxmltext.h"

namespace {

constexpr char kDefinitionMark = '&';
constexpr char kReferenceMark = '$';

bool isDefinition(const QXMLNode& node)
{
    return !node.tag().empty() && node.tag().front() == kDefinitionMark;
}

// The name a "$" text refers to: the rest without a leading "&" and white space; empty when the text
// is no reference.
std::string_view referenceName(std::string_view trimmed)
{
    if (trimmed.empty() || trimmed.front() != kReferenceMark)
        return {};
    std::string_view name = trimmed.substr(1);
    if (!name.empty() && name.front() == kDefinitionMark)
        name.remove_prefix(1);
    return stdext::qxml::trim(name);
}

// A variable's text as references see it.
std::string_view variableText(std::string_view text)
{
    return stdext::qxml::stripQuotes(stdext::qxml::trim(text));
}

} // namespace

const std::string* QXMLVariables::Scope::find(std::string_view name) const
{
    for (const Scope* scope = this; scope; scope = scope->parent) {
        // The library's own string view type (it need not be std::string_view) for the lookup.
        const auto it = scope->values.find(absl::string_view(name.data(), name.size()));
        if (it != scope->values.end())
            return &it->second;
    }
    return nullptr;
}

void QXMLVariables::resolve(QXMLDocument& document)
{
    QXMLVariables variables(document);
    variables.resolveNode(document, nullptr, true);
}

void QXMLVariables::resolveNode(QXMLNode& node, const Scope* above, bool topLevel)
{
    Scope own;
    own.parent = above;
    const Scope* visible = above;
    std::string resolved;

    // Definitions first, in order, so that they are visible to every sibling, before or after them.
    for (const QXMLNodePtr& child : node.allChildren()) {
        if (!isDefinition(*child))
            continue;
        visible = &own;
        child->setUnique(true);
        const std::string_view name = stdext::qxml::trim(std::string_view(child->tag()).substr(1));
        if (name.empty()) {
            g_logger.error("Malformed QXML variable: {}", child->tag());
            continue;
        }
        const std::string_view text = variableText(child->rawValue());
        const Reference reference = resolveReference(text, visible, resolved);
        std::string value = reference == Reference::Resolved ? resolved : std::string(text);
        if (topLevel && reference != Reference::Unresolved) {
            const std::string key(name);
            if (m_document.globalVariables().contains(key))
                g_logger.warning("Overriding global QXML variable: {}", key);
            m_document.setGlobalVariable(key, value);
        }
        own.values.insert_or_assign(std::string(name), std::move(value));
    }

    for (const QXMLNodePtr& child : node.allChildren()) {
        if (!isDefinition(*child) && resolveReference(child->rawValue(), visible, resolved) == Reference::Resolved)
            child->write(std::string(variableText(resolved)));
        if (!child->allChildren().empty())
            resolveNode(*child, visible, false);
    }
}

QXMLVariables::Reference QXMLVariables::resolveReference(std::string_view text, const Scope* scope,
                                                          std::string& result)
{
    std::string_view name = referenceName(stdext::qxml::trim(text));
    if (name.empty())
        return Reference::None;
    m_chain.clear();
    while (true) {
        const std::string* value = scope && !name.empty() ? scope->find(name) : nullptr;
        if (!value) {
            g_logger.error("Undefined QXML variable: {}", name);
            return Reference::Unresolved;
        }
        if (std::find(m_chain.begin(), m_chain.end(), name) != m_chain.end()) {
            g_logger.error("Circular QXML variable reference: {}", name);
            return Reference::Unresolved;
        }
        m_chain.push_back(name);
        const std::string_view next = variableText(*value);
        if (next.empty() || next.front() != kReferenceMark) {
            result.assign(next);
            return Reference::Resolved;
        }
        name = referenceName(next);
    }
}
