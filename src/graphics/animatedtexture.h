// The frames of an animated PNG on the GPU, shown one at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/texture.h"

// Created on any thread (the texture manager decodes on worker threads); update() and the GL work run
// on the main thread, per-frame GL work is posted to g_renderDispatcher with the frame textures held
// by the posted work itself.
class AnimatedTexture : public Texture
{
public:
    // Forces the next hand-over of the map pool (onMap) or the foreground-UI pool after a frame
    // change. Installed by the draw pools at start-up.
    using RepaintRequest = void (*)(bool onMap);
    static void setRepaintRequest(RepaintRequest request);

    // loopCount 0 plays forever. When the size is refused no frames are made.
    AnimatedTexture(const Size& size, const std::vector<ImagePtr>& frames, std::vector<uint16_t> delays,
                    uint16_t loopCount);
    ~AnimatedTexture() override;

    void create() override;
    void buildHardwareMipmaps() override;
    void setSmooth(bool smooth) override;
    void setRepeat(bool repeat) override;
    bool isAnimatedTexture() const override { return true; }
    void allowAtlasCache() override;

    // Main thread: advances the frame when its delay has passed and shows it.
    void update();
    // An animation kept by the caller: advances frame and timer when the frame's delay has passed and
    // returns that frame (null when there are no frames).
    TexturePtr get(uint32_t& frame, int64_t& timer) const;

    void setOnMap(bool onMap) { m_onMap = onMap; }
    bool isOnMap() const { return m_onMap; }
    uint32_t getCurrentFrame() const { return m_currentFrame; }
    uint32_t getLoopsDone() const { return m_loopsDone; }
    uint32_t getLoopCount() const { return m_loopCount; }
    bool isFinished() const { return m_finished; }
    std::size_t getFrameCount() const { return m_frames.size(); }
    const TexturePtr& getFrame(std::size_t index) const { return m_frames[index]; }
    const std::vector<uint16_t>& getDelays() const { return m_delays; }

private:
    std::vector<TexturePtr> m_frames;
    std::vector<uint16_t> m_delays;
    bool m_onMap = false;
    uint32_t m_currentFrame = 0;
    uint32_t m_loopsDone = 0;
    uint32_t m_loopCount = 0;
    int64_t m_lastFrameTime = 0;
    bool m_finished = false;
};

using AnimatedTexturePtr = std::shared_ptr<AnimatedTexture>;
