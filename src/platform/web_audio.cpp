// The web platform's sound: a Web Audio script processor node, made and driven by the page's
// JavaScript here, which pulls the game's frames through hobrane_web_audio (web_platform.cpp)
// into WebPlatform::pull_audio.
#include <emscripten.h>

#include <cstddef>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/web_platform.h"

namespace {

// clang-format off
EM_JS(int, page_audio_open, (int rate, int channels, int frames), {
  var Context = window.AudioContext || window.webkitAudioContext;
  if (!Context) return 0;
  var context = null;
  try {
    context = new Context({sampleRate: rate});
  } catch (e) {
    try { context = new Context(); } catch (e2) { return 0; }
  }
  var node = context.createScriptProcessor(frames, 0, channels);
  node.onaudioprocess = function(e) {
    var out = e.outputBuffer;
    var n = out.length;
    var at = Module.ccall("hobrane_web_audio", "number", ["number"], [n]) >> 2;
    if (at === 0) return;
    for (var c = 0; c < channels; ++c) {
      var data = out.getChannelData(c);
      for (var i = 0; i < n; ++i) data[i] = HEAPF32[at + i * channels + c];
    }
  };
  node.connect(context.destination);
  var audio = {context: context, node: node, paused: false};
  // Browsers start sound only from a user gesture: the first touch, click or key does.
  audio.resume = function() {
    if (!audio.paused && context.state !== "running") context.resume().catch(function() {});
  };
  ["pointerdown", "touchend", "mousedown", "keydown"].forEach(function(type) {
    window.addEventListener(type, audio.resume, true);
  });
  Module.hobraneAudio = audio;
  audio.resume();
  return context.sampleRate | 0;
});

EM_JS(void, page_audio_pause, (int paused), {
  var audio = Module.hobraneAudio;
  if (!audio) return;
  audio.paused = !!paused;
  if (paused) {
    audio.context.suspend().catch(function() {});
  } else {
    audio.resume();
  }
});

EM_JS(void, page_audio_close, (), {
  var audio = Module.hobraneAudio;
  if (!audio) return;
  ["pointerdown", "touchend", "mousedown", "keydown"].forEach(function(type) {
    window.removeEventListener(type, audio.resume, true);
  });
  audio.node.onaudioprocess = null;
  audio.node.disconnect();
  audio.context.close().catch(function() {});
  Module.hobraneAudio = null;
});
// clang-format on

}  // namespace

bool WebPlatform::open_audio(const AudioFormat& wanted, AudioPull pull, AudioFormat* got) {
  close_audio();
  // A script processor takes a power of two from 256 to 16384 frames; a long one rides out
  // a slow frame of the page (the pulls share its main thread).
  constexpr int FRAMES = 2048;
  _audio_channels = wanted.channels > 0 ? wanted.channels : 2;
  _audio_pull = std::move(pull);
  _audio_buffer.assign(static_cast<std::size_t>(FRAMES) * static_cast<std::size_t>(_audio_channels) * 8U, 0.0F);
  const int rate = page_audio_open(wanted.sample_rate, _audio_channels, FRAMES);
  if (rate <= 0) {
    _audio_pull = nullptr;
    std::fprintf(stderr, "hobrane: no sound (this browser has no Web Audio); the game plays silently\n");
    return false;
  }
  if (got != nullptr) *got = AudioFormat{rate, _audio_channels, FRAMES};
  return true;
}

float* WebPlatform::pull_audio(int frames) {
  if (!_audio_pull || frames <= 0) return nullptr;
  const std::size_t need = static_cast<std::size_t>(frames) * static_cast<std::size_t>(_audio_channels);
  if (_audio_buffer.size() < need) _audio_buffer.resize(need);
  _audio_pull(_audio_buffer.data(), frames);
  return _audio_buffer.data();
}

void WebPlatform::pause_audio(bool paused) {
  if (_audio_pull) page_audio_pause(paused ? 1 : 0);
}

void WebPlatform::close_audio() {
  if (!_audio_pull) return;
  page_audio_close();
  _audio_pull = nullptr;
}
