// The application's view of the HTML documents: at shut-down every document goes with its widgets
// and radio groups, before the interface is torn down.
#pragma once

#include "app/applicationservices.h"
#include "html/htmlmanager.h"

class HtmlDocumentShutdown final : public HtmlDocumentService
{
public:
    void destroyDocuments() override { g_html.destroyDocuments(); }
};
