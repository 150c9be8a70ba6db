// The widget system's frame: the whole tree drawn from the root into the foreground UI pool.
#include "graphics/drawpoolmanager.h"
#include "platform/platformwindow.h"
#include "ui/uimanager.h"

void UIManager::render(DrawPoolType drawPane) const
{
    const UIWidgetPtr root = m_rootWidget;
    const Size windowSize = g_window.getSize();
    g_drawPool.preDraw(
        DrawPoolType::FOREGROUND,
        [root, drawPane] {
            if (root)
                root->draw(root->getRect(), drawPane);
        },
        nullptr, Rect(Point(0, 0), windowSize), Rect(), Color::alpha);
}
