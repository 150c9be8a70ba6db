// g_sounds as the graphical application reaches it: the device at start-up and shut-down, the poll
// from the logic loop.
#pragma once

#include "app/applicationservices.h"
#include "sound/soundmanager.h"

// Forwards to g_sounds; the thread rules are those of SoundService.
class SoundInterface final : public SoundService
{
public:
    void init() override { g_sounds.init(); }
    void poll() override { g_sounds.poll(); }
    void terminate() override { g_sounds.terminate(); }
};
