// Variables of a parsed document: "&name: value" definitions and "$name" references, resolved once
// over the whole tree after parsing.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

class QXMLNode;
class QXMLDocument;

// Runs inside one parse, on the parsing thread. Problems are logged, never thrown: "Undefined QXML
// variable: {}", "Circular QXML variable reference: {}", "Malformed QXML variable: {}" (errors) and
// "Overriding global QXML variable: {}" (warning).
class QXMLVariables
{
public:
    static void resolve(QXMLDocument& document);

private:
    // The definitions of one node; a name is looked up here first, then in the scopes above.
    struct Scope
    {
        const Scope* parent = nullptr;
        absl::flat_hash_map<std::string, std::string> values;

        const std::string* find(std::string_view name) const;
    };

    enum class Reference
    {
        None,       // not a reference: the text stands for itself
        Unresolved, // a reference that names nothing usable; the text stays as written
        Resolved,
    };

    explicit QXMLVariables(QXMLDocument& document) : m_document(document) {}

    void resolveNode(QXMLNode& node, const Scope* above, bool topLevel);
    Reference resolveReference(std::string_view text, const Scope* scope, std::string& result);

    QXMLDocument& m_document;
    // The names followed by the reference being resolved, to tell a circle.
    std::vector<std::string_view> m_chain;
};
