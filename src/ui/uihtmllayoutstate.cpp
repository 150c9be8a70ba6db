// The one owner of the HTML layout's state (see ui/uihtmllayoutstate.h).
//
// Thread ownership: logic thread only.
#include "ui/uihtmllayoutstate.h"

#include "ui/uihtmltable.h"

HtmlLayoutState& htmlLayoutState()
{
    static auto* state = new HtmlLayoutState();
    return *state;
}

void HtmlLayoutState::forgetDestroyedWidget(const UIWidget& widget)
{
    dropKeptHtmlMeasure(widget);
    dropHtmlContentRun(widget);
    dropHtmlRowMemo(widget);
    forgetTableNotes(widget);
    forgetMarkedTail(widget);
    forgetFlowWalksHolding(widget);
}
