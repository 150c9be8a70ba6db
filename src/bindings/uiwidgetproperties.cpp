// Script face of what a widget draws and how it sits in its box: colours, borders, icon, image, text,
// display and overflow, side offsets, the grouped margin and padding setters and the intersection
// tests.
#include <string>
#include <string_view>

#include "bindings/uibindings.h"
#include "html/htmldom.h"
#include "script/luainterface.h"
#include "ui/uianchorlayout.h"
#include "ui/uilayout.h"
#include "ui/uiwidget.h"

namespace {

// The icon getters read the icon rectangle; the drawing offset that setIconOffset stores is added
// when the icon is drawn and is never read back.
Point getIconOffset(UIWidget* widget)
{
    return widget->getIconRect().topLeft();
}

} // namespace

void uibindings::registerWidgetProperties()
{
    // Colour and borders
    g_lua.bindScriptMethod<UIWidget>("setColor", &UIWidget::setColor);
    g_lua.bindScriptMethod<UIWidget>("getColor", &UIWidget::getColor);
    g_lua.bindScriptMethod<UIWidget>("setBorderWidth", &UIWidget::setBorderWidth);
    g_lua.bindScriptMethod<UIWidget>("setBorderWidthTop", &UIWidget::setBorderWidthTop);
    g_lua.bindScriptMethod<UIWidget>("setBorderWidthRight", &UIWidget::setBorderWidthRight);
    g_lua.bindScriptMethod<UIWidget>("setBorderWidthBottom", &UIWidget::setBorderWidthBottom);
    g_lua.bindScriptMethod<UIWidget>("setBorderWidthLeft", &UIWidget::setBorderWidthLeft);
    g_lua.bindScriptMethod<UIWidget>("setBorderColor", &UIWidget::setBorderColor);
    g_lua.bindScriptMethod<UIWidget>("setBorderColorTop", &UIWidget::setBorderColorTop);
    g_lua.bindScriptMethod<UIWidget>("setBorderColorRight", &UIWidget::setBorderColorRight);
    g_lua.bindScriptMethod<UIWidget>("setBorderColorBottom", &UIWidget::setBorderColorBottom);
    g_lua.bindScriptMethod<UIWidget>("setBorderColorLeft", &UIWidget::setBorderColorLeft);
    g_lua.bindScriptMethod<UIWidget>("getBorderTopWidth", &UIWidget::getBorderTopWidth);
    g_lua.bindScriptMethod<UIWidget>("getBorderRightWidth", &UIWidget::getBorderRightWidth);
    g_lua.bindScriptMethod<UIWidget>("getBorderBottomWidth", &UIWidget::getBorderBottomWidth);
    g_lua.bindScriptMethod<UIWidget>("getBorderLeftWidth", &UIWidget::getBorderLeftWidth);
    g_lua.bindScriptMethod<UIWidget>("getBorderTopColor", &UIWidget::getBorderTopColor);
    g_lua.bindScriptMethod<UIWidget>("getBorderRightColor", &UIWidget::getBorderRightColor);
    g_lua.bindScriptMethod<UIWidget>("getBorderBottomColor", &UIWidget::getBorderBottomColor);
    g_lua.bindScriptMethod<UIWidget>("getBorderLeftColor", &UIWidget::getBorderLeftColor);
    // Icon
    g_lua.bindScriptMethod<UIWidget>("setIcon", &UIWidget::setIcon);
    g_lua.bindScriptMethod<UIWidget>("setIconColor", &UIWidget::setIconColor);
    g_lua.bindScriptMethod<UIWidget>("setIconOffset", &UIWidget::setIconOffset);
    g_lua.bindScriptMethod<UIWidget>("setIconOffsetX", &UIWidget::setIconOffsetX);
    g_lua.bindScriptMethod<UIWidget>("setIconOffsetY", &UIWidget::setIconOffsetY);
    g_lua.bindScriptMethod<UIWidget>("setIconWidth", &UIWidget::setIconWidth);
    g_lua.bindScriptMethod<UIWidget>("setIconHeight", &UIWidget::setIconHeight);
    g_lua.bindScriptMethod<UIWidget>("setIconSize", &UIWidget::setIconSize);
    g_lua.bindScriptMethod<UIWidget>("setIconRect", &UIWidget::setIconRect);
    g_lua.bindScriptMethod<UIWidget>("setIconClip", &UIWidget::setIconClip);
    g_lua.bindScriptMethod<UIWidget>("setIconAlign", &UIWidget::setIconAlign);
    g_lua.bindScriptMethod<UIWidget>("getIconColor", &UIWidget::getIconColor);
    g_lua.bindScriptMethod<UIWidget>("getIconOffset", &getIconOffset);
    g_lua.bindScriptMethod<UIWidget>("getIconOffsetX", [](UIWidget* w) { return w->getIconRect().left(); });
    g_lua.bindScriptMethod<UIWidget>("getIconOffsetY", [](UIWidget* w) { return w->getIconRect().top(); });
    g_lua.bindScriptMethod<UIWidget>("getIconWidth", [](UIWidget* w) { return w->getIconRect().width(); });
    g_lua.bindScriptMethod<UIWidget>("getIconHeight", [](UIWidget* w) { return w->getIconRect().height(); });
    g_lua.bindScriptMethod<UIWidget>("getIconSize", [](UIWidget* w) { return w->getIconRect().size(); });
    g_lua.bindScriptMethod<UIWidget>("getIconRect", &UIWidget::getIconRect);
    g_lua.bindScriptMethod<UIWidget>("getIconClip", &UIWidget::getIconClip);
    g_lua.bindScriptMethod<UIWidget>("getIconAlign", &UIWidget::getIconAlign);
    // Image
    g_lua.bindScriptMethod<UIWidget>("setImageSource", [](UIWidget* w, std::string_view source, bool base64) {
        w->setImageSource(std::string(source), base64);
    });
    g_lua.bindScriptMethod<UIWidget>("setImageOffsetX", &UIWidget::setImageOffsetX);
    g_lua.bindScriptMethod<UIWidget>("setImageOffsetY", &UIWidget::setImageOffsetY);
    g_lua.bindScriptMethod<UIWidget>("setImageOffset", &UIWidget::setImageOffset);
    g_lua.bindScriptMethod<UIWidget>("setImageWidth", &UIWidget::setImageWidth);
    g_lua.bindScriptMethod<UIWidget>("setImageHeight", &UIWidget::setImageHeight);
    g_lua.bindScriptMethod<UIWidget>("setImageSize", &UIWidget::setImageSize);
    g_lua.bindScriptMethod<UIWidget>("setImageRect", &UIWidget::setImageRect);
    g_lua.bindScriptMethod<UIWidget>("setImageClip", &UIWidget::setImageClip);
    g_lua.bindScriptMethod<UIWidget>("setImageColor", &UIWidget::setImageColor);
    g_lua.bindScriptMethod<UIWidget>("setImageFixedRatio", &UIWidget::setImageFixedRatio);
    g_lua.bindScriptMethod<UIWidget>("setImageRepeated", &UIWidget::setImageRepeated);
    g_lua.bindScriptMethod<UIWidget>("setImageSmooth", &UIWidget::setImageSmooth);
    g_lua.bindScriptMethod<UIWidget>("setImageAutoResize", &UIWidget::setImageAutoResize);
    g_lua.bindScriptMethod<UIWidget>("setImageBorderTop", &UIWidget::setImageBorderTop);
    g_lua.bindScriptMethod<UIWidget>("setImageBorderRight", &UIWidget::setImageBorderRight);
    g_lua.bindScriptMethod<UIWidget>("setImageBorderBottom", &UIWidget::setImageBorderBottom);
    g_lua.bindScriptMethod<UIWidget>("setImageBorderLeft", &UIWidget::setImageBorderLeft);
    g_lua.bindScriptMethod<UIWidget>("setImageBorder", &UIWidget::setImageBorder);
    g_lua.bindScriptMethod<UIWidget>("getImageSource", &UIWidget::getImageSource);
    g_lua.bindScriptMethod<UIWidget>("getImageClip", &UIWidget::getImageClip);
    g_lua.bindScriptMethod<UIWidget>("getImageRect", &UIWidget::getImageRect);
    g_lua.bindScriptMethod<UIWidget>("getImageOffsetX", &UIWidget::getImageOffsetX);
    g_lua.bindScriptMethod<UIWidget>("getImageOffsetY", &UIWidget::getImageOffsetY);
    g_lua.bindScriptMethod<UIWidget>("getImageOffset", &UIWidget::getImageOffset);
    g_lua.bindScriptMethod<UIWidget>("getImageWidth", &UIWidget::getImageWidth);
    g_lua.bindScriptMethod<UIWidget>("getImageHeight", &UIWidget::getImageHeight);
    g_lua.bindScriptMethod<UIWidget>("getImageSize", &UIWidget::getImageSize);
    g_lua.bindScriptMethod<UIWidget>("getImageColor", &UIWidget::getImageColor);
    g_lua.bindScriptMethod<UIWidget>("isImageFixedRatio", &UIWidget::isImageFixedRatio);
    g_lua.bindScriptMethod<UIWidget>("isImageSmooth", &UIWidget::isImageSmooth);
    g_lua.bindScriptMethod<UIWidget>("isImageAutoResize", &UIWidget::isImageAutoResize);
    g_lua.bindScriptMethod<UIWidget>("getImageBorderTop", &UIWidget::getImageBorderTop);
    g_lua.bindScriptMethod<UIWidget>("getImageBorderRight", &UIWidget::getImageBorderRight);
    g_lua.bindScriptMethod<UIWidget>("getImageBorderBottom", &UIWidget::getImageBorderBottom);
    g_lua.bindScriptMethod<UIWidget>("getImageBorderLeft", &UIWidget::getImageBorderLeft);
    g_lua.bindScriptMethod<UIWidget>("getImageTextureWidth", &UIWidget::getImageTextureWidth);
    g_lua.bindScriptMethod<UIWidget>("getImageTextureHeight", &UIWidget::getImageTextureHeight);
    // Text and font. The text ends at a zero byte; the overflow character is kept whole.
    g_lua.bindScriptMethod<UIWidget>("setText", [](UIWidget* w, std::string_view text, bool dontFireLuaCall) {
        w->setText(std::string(text), dontFireLuaCall);
    });
    g_lua.bindScriptMethod<UIWidget>("setColoredText", &UIWidget::setColoredText);
    g_lua.bindScriptMethod<UIWidget>("clearText", &UIWidget::clearText);
    g_lua.bindScriptMethod<UIWidget>("getText", &UIWidget::getText);
    g_lua.bindScriptMethod<UIWidget>("getDrawText", &UIWidget::getDrawText);
    g_lua.bindScriptMethod<UIWidget>("setTextAlign", &UIWidget::setTextAlignFromScript);
    g_lua.bindScriptMethod<UIWidget>("getTextAlign", &UIWidget::getTextAlign);
    g_lua.bindScriptMethod<UIWidget>("setTextOffset", &UIWidget::setTextOffset);
    g_lua.bindScriptMethod<UIWidget>("getTextOffset", &UIWidget::getTextOffset);
    g_lua.bindScriptMethod<UIWidget>("setTextWrap", &UIWidget::setTextWrap);
    g_lua.bindScriptMethod<UIWidget>("isTextWrap", &UIWidget::isTextWrap);
    g_lua.bindScriptMethod<UIWidget>("setTextAutoResize", &UIWidget::setTextAutoResize);
    g_lua.bindScriptMethod<UIWidget>("setTextHorizontalAutoResize", &UIWidget::setTextHorizontalAutoResize);
    g_lua.bindScriptMethod<UIWidget>("setTextVerticalAutoResize", &UIWidget::setTextVerticalAutoResize);
    g_lua.bindScriptMethod<UIWidget>("setFont", [](UIWidget* w, std::string_view font) { w->setFont(std::string(font)); });
    g_lua.bindScriptMethod<UIWidget>("getFont", &UIWidget::getFont);
    g_lua.bindScriptMethod<UIWidget>("setTTFFont", &UIWidget::setTTFFont);
    g_lua.bindScriptMethod<UIWidget>("setStroke", &UIWidget::setStroke);
    g_lua.bindScriptMethod<UIWidget>("append", &htmldom::append);
    g_lua.bindScriptMethod<UIWidget>("prepend", &htmldom::prepend);
    g_lua.bindScriptMethod<UIWidget>("html", &htmldom::html);
    g_lua.bindScriptMethod<UIWidget>("querySelector", &htmldom::querySelector);
    g_lua.bindScriptMethod<UIWidget>("insert", &htmldom::insert);
    g_lua.bindScriptMethod<UIWidget>("remove", &htmldom::remove);
    g_lua.bindScriptMethod<UIWidget>("setFontScale", &UIWidget::setFontScale);
    g_lua.bindScriptMethod<UIWidget>("setTextOverflowLength", &UIWidget::setTextOverflowLength);
    g_lua.bindScriptMethod<UIWidget>("setTextOverflowCharacter", &UIWidget::setTextOverflowCharacter);
    g_lua.bindScriptMethod<UIWidget>("getTextSize", &UIWidget::getTextSize);
    g_lua.bindScriptMethod<UIWidget>("resizeToText", [](UIWidget* w) { w->resizeToText(); });
    g_lua.bindScriptMethod<UIWidget>("getLastClickPosition", &UIWidget::getLastClickPosition);
    g_lua.bindScriptMethod<UIWidget>("getTextByPos", &UIWidget::getTextEventAt);
    g_lua.bindScriptMethod<UIWidget>("setEventListener", &UIWidget::setEventListener);
    g_lua.bindScriptMethod<UIWidget>("removeEventListener", &UIWidget::removeEventListener);
    // Display, overflow, placement and the box
    g_lua.bindScriptMethod<UIWidget>("setDisplay", &UIWidget::setDisplay);
    g_lua.bindScriptMethod<UIWidget>("setOverflow", &UIWidget::setOverflow);
    g_lua.bindScriptMethod<UIWidget>("setPlacement", &UIWidget::setPlacement);
    g_lua.bindScriptMethod<UIWidget>("setTop", &UIWidget::setTop);
    g_lua.bindScriptMethod<UIWidget>("setBottom", &UIWidget::setBottom);
    g_lua.bindScriptMethod<UIWidget>("setRight", &UIWidget::setRight);
    g_lua.bindScriptMethod<UIWidget>("setLeft", &UIWidget::setLeft);
    g_lua.bindScriptMethod<UIWidget>("setMargin", &UIWidget::setMargin);
    g_lua.bindScriptMethod<UIWidget>("setMarginHorizontal", &UIWidget::setMarginHorizontal);
    g_lua.bindScriptMethod<UIWidget>("setMarginVertical", &UIWidget::setMarginVertical);
    g_lua.bindScriptMethod<UIWidget>("setPadding", &UIWidget::setPadding);
    g_lua.bindScriptMethod<UIWidget>("setPaddingHorizontal", &UIWidget::setPaddingHorizontal);
    g_lua.bindScriptMethod<UIWidget>("setPaddingVertical", &UIWidget::setPaddingVertical);
    g_lua.bindScriptMethod<UIWidget>("intersects", &UIWidget::intersects);
    g_lua.bindScriptMethod<UIWidget>("intersectsMargin", &UIWidget::intersectsMargin);
    g_lua.bindScriptMethod<UIWidget>("intersectsPadding", &UIWidget::intersectsPadding);
    g_lua.bindScriptMethod<UIWidget>("getReverseChildren", &UIWidget::getReverseChildren);
}
