// The description of one particle effect: its name, its text and the "Effect" node whose "System"
// children are read afresh every time an effect of this type is made.
#pragma once

#include <memory>
#include <string>

#include "core/luaobject.h"
#include "markup/qxmlnode.h"

class ParticleEffectType;
using ParticleEffectTypePtr = std::shared_ptr<ParticleEffectType>;

// Script-visible; made and read on the logic thread.
class ParticleEffectType : public LuaObject
{
public:
    // A new empty type that no manager knows of.
    static ParticleEffectTypePtr create() { return std::make_shared<ParticleEffectType>(); }

    // Takes name and description from the node's children and keeps a deep copy of the node.
    void load(const QXMLNodePtr& node);

    const std::string& getName() const { return m_name; }
    const std::string& getDescription() const { return m_description; }
    // The copy of the "Effect" node; null for a type that was never loaded.
    const QXMLNodePtr& getNode() const { return m_node; }

private:
    std::string m_name;
    std::string m_description;
    QXMLNodePtr m_node;
};
