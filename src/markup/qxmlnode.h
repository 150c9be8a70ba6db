// One node of a markup tree: a tag, a text value, ordered children and the two flags that steer
// how siblings replace each other. Every qxml reader queries trees through this class.
#pragma once

#include <concepts>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <absl/container/inlined_vector.h>

#include "core/color.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"
#include "core/typename.h"

class QXMLNode;
class QXMLDocument;
using QXMLNodePtr = std::shared_ptr<QXMLNode>;
using QXMLDocumentPtr = std::shared_ptr<QXMLDocument>;
using QXMLNodeList = std::vector<QXMLNodePtr>;
// A copy of a node's children for walks during which scripts may change the node; a style's few
// keys fit without a heap block.
using QXMLNodeSnapshot = absl::InlinedVector<QXMLNodePtr, 16>;

// Nodes have no locks: a tree is built and changed by one thread at a time, and a finished tree may be
// read by several threads while nobody changes it. Nodes are always held by shared pointers; nothing
// points upward, so a tree lives as long as its root is held.
class QXMLNode : public std::enable_shared_from_this<QXMLNode>
{
public:
    // Provided rather than defaulted: make_shared value-initialises, which for a defaulted constructor
    // zero-fills the whole node before the members' own initialisers run again; a style clone makes
    // one node per key.
    QXMLNode() {}
    QXMLNode(const QXMLNode&) = delete;
    QXMLNode& operator=(const QXMLNode&) = delete;
    virtual ~QXMLNode();

    static QXMLNodePtr create();
    static QXMLNodePtr createWithTag(std::string tag, bool unique = false);

    // The node's name; empty for list items.
    const std::string& tag() const { return m_tag; }
    // The value exactly as stored, quotes and escapes included; value() gives the text a reader sees.
    const std::string& rawValue() const { return m_value; }
    // File name, ":" and line for parsed nodes, the file name for a document, empty for nodes made in
    // code. Built on demand: the nodes of one file share its name.
    std::string source() const;
    bool hasSource() const { return m_sourceFile && (m_sourceLine >= 0 || !m_sourceFile->empty()); }
    bool isUnique() const { return m_unique; }
    bool isNull() const { return m_null; }
    bool hasValue() const { return !m_value.empty(); }
    // True when at least one child is not null.
    bool hasChildren() const;

    void setTag(std::string tag) { m_tag = std::move(tag); }
    void write(std::string value) { m_value = std::move(value); }
    void setSource(std::string source);
    // The name shared with the other nodes of the same file, and the line (-1 for none).
    void setSource(std::shared_ptr<const std::string> file, int line);
    void setUnique(bool unique) { m_unique = unique; }
    void setNull(bool null) { m_null = null; }

    // The first non-null child with the tag; null when there is none.
    QXMLNodePtr get(std::string_view tag) const;
    // As get, but throws QXMLException "child node with tag '{}' not found".
    QXMLNodePtr at(std::string_view tag) const;
    // The child at that position (null children count); throws QXMLException
    // "child node with index '{}' not found" outside the list.
    QXMLNodePtr atIndex(int index) const;
    // A new list of the non-null children, in order.
    QXMLNodeList children() const;
    // The same list, held off the heap while it is short.
    QXMLNodeSnapshot childrenSnapshot() const;
    // Every child, null ones included, without copying.
    const QXMLNodeList& allChildren() const { return m_children; }
    // The number of children, null ones included.
    size_t size() const { return m_children.size(); }

    // Appends a child; a child whose tag matches an earlier sibling's, when either is unique, takes that
    // sibling's place instead (absorbing its sub-entries when both have children) and removes every
    // other namesake. A null pointer or the node itself is ignored.
    void addChild(const QXMLNodePtr& child);
    // Removes the first entry that is this very node.
    void removeChild(const QXMLNodePtr& child);
    // Removes every child.
    void clearChildren() { m_children.clear(); }
    // Adds clones of the other node's children through addChild, then takes its tag and source.
    void merge(const QXMLNodePtr& other);
    // A deep copy (tag, value, flags, source and all children, null ones included).
    QXMLNodePtr clone() const;
    // Adds a unique child with the tag holding the value (replacing an earlier unique namesake).
    void writeAt(std::string tag, std::string value);
    // The same; the name the widget styles use for it.
    void makeValueNode(std::string tag, std::string value) { writeAt(std::move(tag), std::move(value)); }
    // Adds a child without tag holding the value.
    void writeIn(std::string value);

    // The value converted to T; throws QXMLException "failed to cast node value '{}' to type '{}'".
    // Text: a value in double quotes loses them and its escapes (\\ \" \t \n \') are resolved; any
    // other value is returned as stored. Booleans: "true" or "false". Integers: decimal digits with an
    // optional leading "-" (empty gives 0, out of range fails). float, double: the same with at most
    // one inner ".". Point, Size, PointF, Rect (x y width height) and Color: their text forms.
    template<typename T = std::string>
    T value() const
    {
        T result{};
        if (!castTo(m_value, result))
            throwCastFailure(stdext::typeDisplayName<T>());
        return result;
    }

    // value<T> of the first non-null child with the tag, or the default when there is none.
    template<typename T>
    T valueAt(std::string_view tag, const T& defaultValue) const
    {
        if (const QXMLNode* node = find(tag))
            return node->value<T>();
        return defaultValue;
    }
    std::string valueAt(std::string_view tag, const char* defaultValue = "") const
    {
        return valueAt<std::string>(tag, defaultValue);
    }

    // The node and its subtree as qxml text, the node at depth 0, with no final line break. Values are
    // written so that parsing the text gives the same value() texts back.
    virtual std::string emit() const;

protected:
    // Appends the node's line (at depth 0 or more) and its subtree to out.
    void emitTo(std::string& out, int depth) const;
    const QXMLNode* find(std::string_view tag) const;

private:
    friend class QXMLChildIndex;

    static bool castTo(std::string_view text, std::string& out);
    static bool castTo(std::string_view text, bool& out);
    static bool castTo(std::string_view text, float& out);
    static bool castTo(std::string_view text, double& out);
    static bool castTo(std::string_view text, Point& out);
    static bool castTo(std::string_view text, PointF& out);
    static bool castTo(std::string_view text, Size& out);
    static bool castTo(std::string_view text, TRect<int>& out);
    static bool castTo(std::string_view text, Color& out);
    static bool castSigned(std::string_view text, int64_t& out);
    static bool castUnsigned(std::string_view text, uint64_t& out);

    template<std::integral T>
        requires(!std::same_as<T, bool>)
    static bool castTo(std::string_view text, T& out)
    {
        if constexpr (std::is_signed_v<T>) {
            int64_t wide = 0;
            if (!castSigned(text, wide) || wide < std::numeric_limits<T>::min() || wide > std::numeric_limits<T>::max())
                return false;
            out = static_cast<T>(wide);
        } else {
            uint64_t wide = 0;
            if (!castUnsigned(text, wide) || wide > std::numeric_limits<T>::max())
                return false;
            out = static_cast<T>(wide);
        }
        return true;
    }

    [[noreturn]] void throwCastFailure(const std::string& typeName) const;

    // What a child taking a namesake's place goes through: it becomes unique and, when both have
    // children, takes in the replaced node's sub-entries (and its value and flags).
    static void absorb(QXMLNodePtr replaced, const QXMLNodePtr& child);
    // addChild for a child whose only namesake sits at the position.
    void replaceOnlyNamesake(size_t position, const QXMLNodePtr& child);

    QXMLNodeList m_children;
    std::string m_tag;
    std::string m_value;
    std::shared_ptr<const std::string> m_sourceFile;
    int m_sourceLine = -1;
    bool m_unique = false;
    bool m_null = false;
};
