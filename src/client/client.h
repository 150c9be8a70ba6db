// The game client's hooks into the framework: its start-up and shut-down around the application's,
// and the drawing interface through which the loops prepare, draw and screenshot the game's pools.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "client/clientservices.h"
#include "app/applicationdrawevents.h"
#include "core/spinlock.h"

// init and terminate run on the main thread before and after the loops. preLoad, canDraw and the map
// draw run on the logic thread, the light, foreground-map and foreground-UI draws on pool workers at
// the same time; so the map widget handle is only ever copied out under its lock, and the opacities
// (set by scripts, read by effect drawing anywhere) are relaxed atomics. The services are installed
// on the main thread before init.
class Client : public ApplicationDrawEvents
{
public:
    static constexpr std::string_view kMapWidgetId = "gameMapPanel";
    static constexpr std::string_view kDefaultMapScreenshotName = "screenshot_map.png";
    // Room made for protobuf sprite sheets at start-up, so the list does not grow while loading.
    static constexpr std::size_t kSpriteSheetReserve = 4000;
    // Up to this protocol version the thing data come as dat and spr; above it as protobuf assets
    // unless the game feature below keeps dat and spr.
    static constexpr uint16_t kLastSprAssetsVersion = 1280;
    static constexpr uint16_t kFeatureSprAssets = 100;
    // The map screenshot leaves out this many sprites of the frame buffer's border on each axis.
    static constexpr int kMapScreenshotBorderSprites = 3;

    // Source kinds of effects and missiles, the index of their opacity.
    enum EffectSource : uint8_t
    {
        GeneralEffect = 0,
        OwnSpellEffect = 1,
        OtherPlayerSpellEffect = 2,
        CreatureSpellEffect = 3,
        BossAreaCreatureEffect = 4,
        EffectSourceCount = 5
    };

    Client();

    // After GraphicalApplication::init: the client's script interface, the game setup, the map and
    // the session brought to their empty state, the thing types.
    void init();
    // Between GraphicalApplication::deinit and terminate: releases the map widget, the session, the
    // map's contents, thing types, sprites, shaders, paper dolls and the game setup.
    void terminate();
    // The client half of the script interface (g_client).
    void registerLuaFunctions();

    // ApplicationDrawEvents.
    void preLoad() override;
    void draw(DrawPoolType type) override;
    bool canDraw(DrawPoolType type) const override;
    bool isUsingProtobuf() const override;
    bool isLoadingAsyncTexture() const override;
    void onLoadingAsyncTextureChange(bool loadingAsync) override;
    void doMapScreenshot(const std::string& fileName) override;

    // Opacity of effects (and missiles of kinds 1 to 4) by source kind; kinds of 5 or more are opaque.
    float getEffectAlpha(uint8_t source) const;
    // Opacity of missiles of source kind 0.
    float getMissileAlpha() const { return m_missileAlpha.load(std::memory_order_relaxed); }
    // setEffectAlpha serves both the own-spell and the general script name.
    void setEffectAlpha(float alpha) { storeEffectAlpha(OwnSpellEffect, alpha); }
    void setOtherPlayerSpellEffectAlpha(float alpha) { storeEffectAlpha(OtherPlayerSpellEffect, alpha); }
    void setCreatureSpellEffectAlpha(float alpha) { storeEffectAlpha(CreatureSpellEffect, alpha); }
    void setBossAreaCreatureEffectAlpha(float alpha) { storeEffectAlpha(BossAreaCreatureEffect, alpha); }
    void setMissileAlpha(float alpha) { m_missileAlpha.store(alpha, std::memory_order_relaxed); }

    // The map widget found by the last online map draw (empty until then and while offline).
    MapWidgetPtr getMapWidget() const;

    // Filled in at start-up by the game areas (main thread, before init).
    void setThingAssets(std::shared_ptr<ThingAssetService> assets) { m_assets = std::move(assets); }
    void setWorld(std::shared_ptr<WorldService> world) { m_world = std::move(world); }
    void setGame(std::shared_ptr<GameService> game) { m_game = std::move(game); }
    // The installed game session (versions and features), or none.
    GameService* getGame() const { return m_game.get(); }
    void setInterface(std::shared_ptr<ClientInterfaceService> ui) { m_ui = std::move(ui); }
    // Releases every installed service and the map widget they gave (tests, and the end of the program).
    void resetServices();

private:
    bool isOnline() const { return m_game && m_game->isOnline(); }
    void storeEffectAlpha(EffectSource source, float alpha) { m_effectAlphas[source].store(alpha, std::memory_order_relaxed); }
    void setMapWidget(MapWidgetPtr widget);
    // The current handle, or empty; a destroyed widget is released first.
    MapWidgetPtr liveMapWidget();
    // The handle the last map draw kept, else the widget tree's map widget (logic thread).
    MapWidgetPtr findMapWidget();

    mutable SpinLock m_mapWidgetLock;
    MapWidgetPtr m_mapWidget;

    std::array<std::atomic<float>, EffectSourceCount> m_effectAlphas;
    std::atomic<float> m_missileAlpha{1.0f};

    std::shared_ptr<ThingAssetService> m_assets;
    std::shared_ptr<WorldService> m_world;
    std::shared_ptr<GameService> m_game;
    std::shared_ptr<ClientInterfaceService> m_ui;
};

extern Client g_client;

// The handle the start-up context holds: it shares g_client without ever deleting it.
ApplicationDrawEventsPtr makeClientHolder();
