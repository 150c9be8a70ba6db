// What the content measure of HTML widgets keeps between measures: for each widget measured with
// its children, the figures its parent's measure read off it, and the state they were read in.
//
// When a kept measure holds: a widget's measure reads only its own subtree (its sizes, specs,
// texts, displays, margins and paddings) and the parent's width mode. Every change of that state
// reaches one of the places that forget: a mark for the HTML pass, a re-applied content size, a
// resize of an HTML widget, and a layout request of one. Each forgets the widget's own measure and
// that of every ancestor, since each of them holds the changed widget in its subtree. A measure is
// used again only while the widget it was taken of is alive, its rectangle has the size it had,
// and it is asked in the same way (at its own width or as wide as its content).
//
// Thread ownership: logic thread only, like the widget tree.
#pragma once

class UIWidget;

// Drops the kept measures of the widget and of all its ancestors.
void forgetHtmlMeasure(const UIWidget& widget);
