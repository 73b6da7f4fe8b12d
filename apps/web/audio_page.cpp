#include "audio_page.h"

#include <emscripten/emscripten.h>

#include "content/app_start.h"
#include "content/game_sound.h"
#include "platform/audio/audio.h"
#include "platform/store/store.h"

// The page's side (JavaScript, kept out of clang-format's way).
// clang-format off

// The runtime's OpenAL keeps its Web Audio context; the page resumes it itself on every
// activation gesture until it runs (the runtime's own resume listens once, and a phone grants
// audio on touchend, not touchstart). Before the first gesture the context is held suspended,
// whatever the browser's autoplay rules, so that nothing sounds before the player touches.
EM_JS(void, arena_audio_attach, (), {
    var ctx = (typeof AL !== 'undefined' && AL.currentCtx) ? AL.currentCtx.audioCtx : null;
    var audio = { context: ctx, gestures: 0 };
    Module['arenaAudio'] = audio;
    if (!ctx) return;
    if (ctx.state === 'running') ctx.suspend().catch(function() {});
    var types = ['keydown', 'mousedown', 'pointerdown', 'pointerup', 'touchstart', 'touchend', 'click'];
    function resume() {
        audio.gestures += 1;
        if (ctx.state === 'running') {
            types.forEach(function(t) { window.removeEventListener(t, resume, true); });
            return;
        }
        var pending = ctx.resume();
        if (pending && pending.catch) pending.catch(function() {});
    }
    types.forEach(function(t) { window.addEventListener(t, resume, true); });
});

// 0: no audio context, 1: not running yet, 2: running after a gesture.
EM_JS(int, arena_audio_state, (), {
    var audio = Module['arenaAudio'];
    if (!audio || !audio.context) return 0;
    return audio.gestures > 0 && audio.context.state === 'running' ? 2 : 1;
});

EM_JS(int, arena_can_vibrate, (), {
    return typeof navigator.vibrate === 'function' ? 1 : 0;
});

EM_JS(void, arena_vibrate, (int ms), {
    try { navigator.vibrate(ms); } catch (e) {}
});

// clang-format on

namespace arena::web {

void StartSound(Engine& engine, TestFigures& figures) {
    // The device is the page's audio context; locked until the first gesture.
    const content::SoundStart started = content::StartSound(
        engine, {.memory = store::OpenLocalStorage("gear-arena"), .locked = true});
    figures.Set(Figure::AudioDeviceMs, started.deviceMs);
    figures.Set(Figure::AudioStartupMs, started.startupMs);
    arena_audio_attach();
}

void UpdateSound(Engine& engine, TestFigures& figures) {
    auto* sound = engine.GetSystem<content::GameSound>();
    if (sound == nullptr) {
        return;
    }
    audio::Mixer& mixer = sound->GetMixer();
    const int state = arena_audio_state();
    if (mixer.Locked() && state == 2) {
        mixer.SetLocked(false);
    }
    figures.Set(Figure::AudioState, state);
    figures.Set(Figure::AudioPlayed, mixer.Counts().played);
    figures.Set(Figure::AudioMuted, sound->Muted() ? 1 : 0);
    figures.Set(Figure::AudioPeak,
                std::max(figures.Get(Figure::AudioPeak), static_cast<double>(mixer.PeakSum())));
    figures.Set(Figure::MatchPaused, content::MatchPaused(engine) ? 1 : 0);
}

void SilenceSound(Engine& engine, bool hidden) {
    if (auto* sound = engine.GetSystem<content::GameSound>()) {
        sound->GetMixer().SetSilenced(hidden);
    }
}

content::AppControlsDef PageControls() {
    content::AppControlsDef def;
    if (arena_can_vibrate() != 0) {
        def.vibrate = [](int ms) { arena_vibrate(ms); };
    }
    return def;
}

}  // namespace arena::web
