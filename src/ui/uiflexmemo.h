// The memory of nested flex runs within one outermost run. Each level of nested containers lays
// out a flex child several times (measuring it, stretching it, placing it), and each of those
// runs lays out the grandchildren again: without a memory the cost grows exponentially with the
// nesting. A run is remembered with a fingerprint of everything it reads that layout itself
// changes (the rectangles, size records and text sizes of the container's subtree and the
// container's ancestors, and the pass generation) and the state it left behind; a later run
// whose fingerprint matches puts that state back instead of running again. Style changes cannot
// happen in between but from a script handler, and those schedule a pass of their own; the
// memory is forgotten when the outermost run ends.
//
// A budget of real nested runs per outermost run backs the memory up: past it the nested
// containers keep the size they have, with one warning per outermost run.
//
// Thread ownership: thread-local state of the thread running the layout (the logic thread).
#pragma once

#include <cstdint>

#include "ui/uiwidget.h"

class FlexRunMemo
{
public:
    // Counts a real nested run against the outermost run's budget: false, with the warning the
    // first time, once the budget is spent.
    static bool withinBudget(UIWidget& container);
    // A recording of one nested run: the fingerprint at its start, the state at its end.
    class Recording
    {
    public:
        explicit Recording(UIWidget& container);
        ~Recording();
        // Puts back the state a remembered run with the same fingerprint left: true when it did,
        // and then nothing is recorded.
        bool replay();
        // Nothing is recorded: the run did not happen.
        void cancel() { m_cancelled = true; }
        Recording(const Recording&) = delete;
        Recording& operator=(const Recording&) = delete;

    private:
        UIWidgetPtr m_container;
        uint64_t m_fingerprint;
        int m_exceptions;
        bool m_cancelled = false;
        // The container's own size records at the start.
        SizeSpec m_width;
        SizeSpec m_height;
    };
    // Forgets every remembered run and the budget's count; the outermost run's end calls it.
    static void forget();
};
