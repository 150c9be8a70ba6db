// Small helpers shared by the markup tests: parsing a text and reading what the parse logged.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/logger.h"
#include "markup/qxmldocument.h"

inline constexpr const char* kTestSource = "test.qxml";

inline QXMLDocumentPtr parseQxml(std::string_view text)
{
    return QXMLDocument::parseText(text, kTestSource);
}

// The messages logged between construction and messages(); the history is shared by every test, so a
// marker line tells where this test's part begins.
class LogCapture
{
public:
    LogCapture() : m_marker("-- markup log capture " + std::to_string(++counter()) + " --")
    {
        g_logger.warning(m_marker);
    }

    std::vector<std::string> messages() const
    {
        const auto& history = g_logger.getHistory();
        std::vector<std::string> found;
        for (auto it = history.rbegin(); it != history.rend(); ++it) {
            if (it->message.find(m_marker) != std::string::npos)
                break;
            found.insert(found.begin(), it->message);
        }
        return found;
    }

    bool contains(std::string_view text) const
    {
        for (const std::string& message : messages()) {
            if (message.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    static int& counter()
    {
        static int value = 0;
        return value;
    }

    std::string m_marker;
};
