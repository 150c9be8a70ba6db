// Script face of the HTML documents g_html, one line per binding.
#include <string>

#include "bindings/uibindings.h"
#include "html/htmlmanager.h"
#include "script/luainterface.h"

void uibindings::registerHtml()
{
    constexpr std::string_view t = "g_html";
    HtmlManager* const html = &g_html;
    html->installDocumentModuleLookup();
    g_lua.createGlobalTable(t);
    g_lua.bindScriptSingletonMethod(t, "load", &HtmlManager::load, html);
    g_lua.bindScriptSingletonMethod(t, "destroy", &HtmlManager::destroy, html);
    g_lua.bindScriptSingletonMethod(t, "addGlobalStyle", &HtmlManager::addGlobalStyle, html);
    g_lua.bindScriptSingletonMethod(t, "getRootWidget", &HtmlManager::getRootWidget, html);
    g_lua.bindScriptSingletonMethod(t, "createWidgetFromHTML", &HtmlManager::createWidgetFromHTML, html);
}
