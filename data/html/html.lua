-- The html module: what an HTML page of a module draws with. Loaded before the other modules, it gives
-- g_html.load the widget style of the elements (html.qxui), the default sheet that makes block elements
-- stack and tables lay out (html.css), and the fonts that sheet and the style name.
Html = {}

-- The fonts come with the system (the fonts-dejavu-core package).
local kFontDir = '/usr/share/fonts/truetype/dejavu'
local kFonts = {
  { 'DejaVuSans.ttf', { 12, 14, 16 } },
  { 'DejaVuSans-Bold.ttf', { 14, 16, 20, 24 } },
  { 'DejaVuSans-Oblique.ttf', { 14 } },
  { 'DejaVuSansMono.ttf', { 14 } },
}

function Html.init()
  if g_resources.addSearchPath(kFontDir) then
    for _, font in ipairs(kFonts) do
      -- From the root: a bare name would be looked for beside this script.
      for _, size in ipairs(font[2]) do g_fonts.importFontWithSize('/' .. font[1], size) end
    end
  else
    g_logger.warning('html: no fonts in ' .. kFontDir .. ': HTML pages show no text')
  end
  g_ui.importStyle('/html/html.qxui')
  g_html.addGlobalStyle('/html/html.css')
end
