// Script face of the text edit, one line per binding; qxui makes the class natively through create.
#include <string>
#include <string_view>

#include "bindings/uibindings.h"
#include "script/luainterface.h"
#include "ui/uimanager.h"
#include "ui/uitextedit.h"

// Publishes UITextEdit to scripts and to the widget system: a script class derived from UIWidget,
// a create function, and a native maker under the same name in g_ui. The rest binds editing,
// selection and display methods, mostly by member pointer, so their script arguments and results
// follow the C++ signatures. Lambdas are used where the script's argument list or text type
// differs from the method's. It runs at the end of registerWidgets, when the base class is already
// known.
void uibindings::registerTextEdit()
{
    g_lua.registerScriptClass<UITextEdit, UIWidget>();
    // The lambda calls create with no arguments, so a script passes none either; a plain function
    // pointer would expose the full parameter list and carry no default values.
    g_lua.bindScriptStaticFunction<UITextEdit>("create", [] { return UITextEdit::create(); });
    // The maker's result is converted to UIWidgetPtr because g_ui handles widgets of different
    // classes through the base pointer. The name given here has to match the class name that
    // styles and qxui use.
    g_ui.setNativeWidgetMaker("UITextEdit", [] { return UIWidgetPtr(UITextEdit::create()); });
    // Scripts pass only the position: the view does not scroll to it.
    g_lua.bindScriptMethod<UITextEdit>("setCursorPos", [](UITextEdit* edit, int pos) { edit->setCursorPos(pos, false); });
    g_lua.bindScriptMethod<UITextEdit>("setSelection", &UITextEdit::setSelection);
    // Each on/off setter from here to setSelectable has a query at the end of the list, though the
    // names do not always mirror each other: setChangeCursorImage goes with isChangingCursorImage.
    g_lua.bindScriptMethod<UITextEdit>("setCursorVisible", &UITextEdit::setCursorVisible);
    g_lua.bindScriptMethod<UITextEdit>("setChangeCursorImage", &UITextEdit::setChangeCursorImage);
    g_lua.bindScriptMethod<UITextEdit>("setTextHidden", &UITextEdit::setTextHidden);
    g_lua.bindScriptMethod<UITextEdit>("setShiftNavigation", &UITextEdit::setShiftNavigation);
    g_lua.bindScriptMethod<UITextEdit>("setMultiline", &UITextEdit::setMultiline);
    g_lua.bindScriptMethod<UITextEdit>("setEditable", &UITextEdit::setEditable);
    g_lua.bindScriptMethod<UITextEdit>("setSelectable", &UITextEdit::setSelectable);
    g_lua.bindScriptMethod<UITextEdit>("moveCursorHorizontally", &UITextEdit::moveCursorHorizontally);
    g_lua.bindScriptMethod<UITextEdit>("moveCursorVertically", &UITextEdit::moveCursorVertically);
    g_lua.bindScriptMethod<UITextEdit>("removeCharacter", &UITextEdit::removeCharacter);
    g_lua.bindScriptMethod<UITextEdit>("del", &UITextEdit::del);
    // The view is turned into a std::string before the call, as in appendText and paste below. No
    // getter is bound for this set, so a script that needs it later has to remember it.
    g_lua.bindScriptMethod<UITextEdit>("setValidCharacters", [](UITextEdit* edit, std::string_view characters) {
        edit->setValidCharacters(std::string(characters));
    });
    // appendText and paste take the same argument but lead to different methods, so one cannot
    // replace the other without checking what UITextEdit does in each.
    g_lua.bindScriptMethod<UITextEdit>("appendText", [](UITextEdit* edit, std::string_view text) { edit->appendText(std::string(text)); });
    g_lua.bindScriptMethod<UITextEdit>("paste", [](UITextEdit* edit, std::string_view text) { edit->paste(std::string(text)); });
    g_lua.bindScriptMethod<UITextEdit>("setSelectionColor", &UITextEdit::setSelectionColor);
    g_lua.bindScriptMethod<UITextEdit>("setSelectionBackgroundColor", &UITextEdit::setSelectionBackgroundColor);
    g_lua.bindScriptMethod<UITextEdit>("setMaxLength", &UITextEdit::setMaxLength);
    // The offset can be set and read, while the two sizes beside it are read-only for scripts.
    g_lua.bindScriptMethod<UITextEdit>("setTextVirtualOffset", &UITextEdit::setTextVirtualOffset);
    g_lua.bindScriptMethod<UITextEdit>("getTextVirtualOffset", &UITextEdit::getTextVirtualOffset);
    g_lua.bindScriptMethod<UITextEdit>("getTextVirtualSize", &UITextEdit::getTextVirtualSize);
    g_lua.bindScriptMethod<UITextEdit>("getTextTotalSize", &UITextEdit::getTextTotalSize);
    g_lua.bindScriptMethod<UITextEdit>("wrapText", &UITextEdit::wrapText);
    g_lua.bindScriptMethod<UITextEdit>("blinkCursor", &UITextEdit::blinkCursor);
    g_lua.bindScriptMethod<UITextEdit>("selectAll", &UITextEdit::selectAll);
    g_lua.bindScriptMethod<UITextEdit>("clearSelection", &UITextEdit::clearSelection);
    // copy and cut are bound by pointer, so whatever they return reaches the script as well;
    // paste, by contrast, takes its text from the script.
    g_lua.bindScriptMethod<UITextEdit>("copy", &UITextEdit::copy);
    g_lua.bindScriptMethod<UITextEdit>("cut", &UITextEdit::cut);
    g_lua.bindScriptMethod<UITextEdit>("getDisplayedText", &UITextEdit::getDisplayedText);
    g_lua.bindScriptMethod<UITextEdit>("getSelection", &UITextEdit::getSelection);
    g_lua.bindScriptMethod<UITextEdit>("getTextPos", &UITextEdit::getTextPos);
    g_lua.bindScriptMethod<UITextEdit>("getCursorPos", &UITextEdit::getCursorPos);
    // The selection is readable as text through getSelection and as two positions through these
    // getters; hasSelection below answers whether there is one.
    g_lua.bindScriptMethod<UITextEdit>("getSelectionStart", &UITextEdit::getSelectionStart);
    g_lua.bindScriptMethod<UITextEdit>("getSelectionEnd", &UITextEdit::getSelectionEnd);
    g_lua.bindScriptMethod<UITextEdit>("getMaxLength", &UITextEdit::getMaxLength);
    g_lua.bindScriptMethod<UITextEdit>("getSelectionColor", &UITextEdit::getSelectionColor);
    g_lua.bindScriptMethod<UITextEdit>("getSelectionBackgroundColor", &UITextEdit::getSelectionBackgroundColor);
    // State queries: hasSelection stands alone, the others report the switches set through the
    // setters near the top.
    g_lua.bindScriptMethod<UITextEdit>("hasSelection", &UITextEdit::hasSelection);
    g_lua.bindScriptMethod<UITextEdit>("isEditable", &UITextEdit::isEditable);
    g_lua.bindScriptMethod<UITextEdit>("isSelectable", &UITextEdit::isSelectable);
    g_lua.bindScriptMethod<UITextEdit>("isCursorVisible", &UITextEdit::isCursorVisible);
    g_lua.bindScriptMethod<UITextEdit>("isChangingCursorImage", &UITextEdit::isChangingCursorImage);
    g_lua.bindScriptMethod<UITextEdit>("isTextHidden", &UITextEdit::isTextHidden);
    g_lua.bindScriptMethod<UITextEdit>("isShiftNavigation", &UITextEdit::isShiftNavigation);
    g_lua.bindScriptMethod<UITextEdit>("isMultiline", &UITextEdit::isMultiline);
}
