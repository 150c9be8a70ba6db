// A script function `describe(...)` that writes its arguments as one line of text, so a test can
// compare what a handler received with one string: numbers with 17 significant digits, strings
// quoted with their zero bytes shown as \0, tables with their keys sorted (numbers first), objects
// by class name, and nil where an argument is nil.
#pragma once

inline constexpr const char* kDescribeScript = R"(
    local function show(v)
      local t = type(v)
      if t == 'string' then return '"' .. (v:gsub('%z', '\\0')) .. '"'
      elseif t == 'number' then return string.format('%.17g', v)
      elseif t == 'userdata' then return v:getClassName()
      elseif t ~= 'table' then return tostring(v) end
      local keys = {}
      for k in pairs(v) do keys[#keys + 1] = k end
      table.sort(keys, function(a, b)
        if type(a) ~= type(b) then return type(a) == 'number' end
        return a < b
      end)
      local parts = {}
      for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. show(v[k]) end
      return '{' .. table.concat(parts, ',') .. '}'
    end
    function describe(...)
      local parts = {}
      for i = 1, select('#', ...) do parts[i] = show((select(i, ...))) end
      return table.concat(parts, ' ')
    end
)";
