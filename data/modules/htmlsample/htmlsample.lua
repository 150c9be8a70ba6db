-- A module's HTML page: g_html.load reads it from /modules/htmlsample/ and builds it under the root.
HtmlSample = {}

function HtmlSample.init()
  HtmlSample.document = g_html.load('htmlsample', 'page.html')
end

function HtmlSample.terminate()
  if HtmlSample.document then g_html.destroy(HtmlSample.document) end
  HtmlSample.document = nil
end
