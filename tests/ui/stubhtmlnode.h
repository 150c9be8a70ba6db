// An HTML element as the widget layer sees it, for widget tests below the HTML layer: attributes and
// the written style values in plain maps.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "ui/uihtmlnode.h"

class StubHtmlNode : public UIHtmlNode
{
public:
    static std::shared_ptr<StubHtmlNode> create() { return std::make_shared<StubHtmlNode>(); }

    int32_t getHtmlNodeType() const override { return nodeType; }
    std::string getStyle(const std::string& property) const override
    {
        for (const auto& [state, values] : styles)
            if (const auto it = values.find(property); it != values.end())
                return it->second;
        return {};
    }
    std::string getAttr(std::string_view name) const override
    {
        const auto it = attributes.find(std::string(name));
        return it == attributes.end() ? std::string() : it->second;
    }
    void writeStyle(const std::string& state, const std::string& property, const std::string& value) override
    {
        styles[state][property] = value;
    }
    UIHtmlNodePtr findHtmlElementById(const std::string&) override { return nullptr; }

    // 0 an element, 1 a text run.
    int32_t nodeType = 0;
    std::map<std::string, std::string> attributes;
    std::map<std::string, std::map<std::string, std::string>> styles;
};
