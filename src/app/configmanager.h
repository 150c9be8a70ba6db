// The settings-file manager (g_configs): the application settings, the settings files the scripts
// load by name, and the start-up configuration.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "app/config.h"
#include "app/publicconfig.h"

// Used from one thread at a time: the main thread during start-up and shut-down, the logic thread
// (scripts) while the loops run. No locks.
class ConfigManager
{
public:
    static constexpr const char* kPublicConfigFile = "config.ini";

    // The application settings (null until Application::init creates them).
    ConfigPtr getSettings() const { return m_settings; }
    void setSettings(ConfigPtr settings) { m_settings = std::move(settings); }

    // The first loaded file of exactly that name, or null.
    ConfigPtr get(const std::string& file);
    // Loads the file into the application settings; null when it could not be loaded.
    ConfigPtr loadSettings(const std::string& file);
    // The already loaded file, or a newly loaded one; null when it could not be loaded.
    ConfigPtr load(const std::string& file);
    // As load; a missing file is created holding an empty document. A file that exists but cannot be
    // parsed is left untouched and gives null.
    ConfigPtr create(const std::string& file);
    bool unload(const std::string& file);
    void saveSettings();

    // Shut-down: the settings are saved, unloaded and released; every other file is unloaded
    // without saving and forgotten.
    void terminate();

    // Reads the start-up configuration; failures are logged and leave the current values.
    void loadPublicConfig(const std::string& file);
    const PublicConfig& getPublicConfig() const { return m_publicConfig; }

    const std::vector<ConfigPtr>& getConfigs() const { return m_configs; }

private:
    ConfigPtr m_settings;
    std::vector<ConfigPtr> m_configs;
    PublicConfig m_publicConfig;
};

extern ConfigManager g_configs;
