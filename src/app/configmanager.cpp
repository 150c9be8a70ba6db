// The settings-file manager: the application settings, the list of loaded settings files, and the
// start-up configuration read before any script runs.
#include "app/configmanager.h"

#include <algorithm>

#include "core/exception.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"

ConfigManager g_configs;

namespace {

constexpr std::string_view kNoFileGiven = "Must provide a configuration file to load.";

} // namespace

ConfigPtr ConfigManager::get(const std::string& file)
{
    for (const ConfigPtr& config : m_configs)
        if (config->getFileName() == file)
            return config;
    return nullptr;
}

ConfigPtr ConfigManager::loadSettings(const std::string& file)
{
    if (file.empty()) {
        g_logger.error(kNoFileGiven);
        return nullptr;
    }
    if (!m_settings)
        m_settings = std::make_shared<Config>();
    return m_settings->load(file) ? m_settings : nullptr;
}

ConfigPtr ConfigManager::load(const std::string& file)
{
    if (file.empty()) {
        g_logger.error(kNoFileGiven);
        return nullptr;
    }
    if (ConfigPtr loaded = get(file))
        return loaded;
    auto config = std::make_shared<Config>();
    if (!config->load(file))
        return nullptr;
    m_configs.push_back(config);
    return config;
}

ConfigPtr ConfigManager::create(const std::string& file)
{
    if (ConfigPtr loaded = load(file))
        return loaded;
    // load has already said why a name was refused.
    if (file.empty())
        return nullptr;
    auto config = std::make_shared<Config>();
    config->load(file);
    // An existing file that did not parse keeps its contents; the caller learns it from the null.
    if (config->hasParseFailure())
        return nullptr;
    config->save();
    m_configs.push_back(config);
    return config;
}

bool ConfigManager::unload(const std::string& file)
{
    const ConfigPtr config = get(file);
    if (!config)
        return false;
    config->unload();
    std::erase(m_configs, config);
    return true;
}

void ConfigManager::saveSettings()
{
    if (m_settings)
        m_settings->save();
}

void ConfigManager::terminate()
{
    if (m_settings) {
        m_settings->save();
        m_settings->unload();
        m_settings.reset();
    }
    for (const ConfigPtr& config : m_configs)
        config->unload();
    m_configs.clear();
}

void ConfigManager::loadPublicConfig(const std::string& file)
{
    try {
        const std::string text = g_resources.readFileContents(file);
        PublicConfig parsed = m_publicConfig;
        const int result = parsed.parse(text);
        if (result < 0) {
            g_logger.error("Failed to read config qxml '{}''", file);
            return;
        }
        // The parser reads past a line it cannot make sense of and keeps the rest; the user who edited
        // the file learns which line was dropped.
        if (result > 0)
            g_logger.warning("Public config '{}': line {} is neither a section, a key nor a comment and was skipped",
                             file, result);
        m_publicConfig = std::move(parsed);
    } catch (const std::exception& e) {
        // Whatever the reader or the parser throws: start-up goes on with the values as they were.
        g_logger.error("Failed to parse public config '{}': {}", file, e.what());
    } catch (...) {
        // Read before the script state exists, so nothing here belongs to a script's unwinding.
        g_logger.error("Failed to parse public config '{}': {}", file, "unknown exception");
    }
}
