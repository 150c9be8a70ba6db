// Reading an "Effect" node of a particle file.
#include "particles/particleeffecttype.h"

void ParticleEffectType::load(const QXMLNodePtr& node)
{
    for (const QXMLNodePtr& child : node->children()) {
        if (child->tag() == "name")
            m_name = child->value();
        else if (child->tag() == "description")
            m_description = child->value();
    }
    m_node = node->clone();
}
