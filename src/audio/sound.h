// What the mixer can play: the kinds of synthesised sound, the bus each belongs to, and the
// request that starts one. Everything here is plain data shared by the game thread (which
// asks for sounds) and the audio thread (which renders them).
#pragma once

#include <cstdint>

namespace audio {

// A mixer bus: every voice sounds through one, and each has its own level. The scene buses
// (all but INTERFACE) fade out while the game is paused and play at half loudness behind the
// title menu.
enum class Bus : std::uint8_t { TRAFFIC, EVENTS, SITE, AMBIENCE, INTERFACE, COUNT };
constexpr int BUS_COUNT = static_cast<int>(Bus::COUNT);

// The synthesised sounds. Loops (engines, the digger, ambience beds) play until stopped and
// follow their parameters; the others are one-shots that end by themselves.
enum class SoundKind : std::uint8_t {
  ENGINE,     // loop: pitch = firing frequency (Hz), param = how many cars it stands for
  HORN,       // one blast: pitch = horn frequency (Hz), param = blast length (s)
  RELAY,      // a light's relay clunk
  TICK,       // the soft tick of a blinking amber lamp
  CRASH,      // metallic crunch with breaking glass
  SCRAPE,     // a beached car's underbody scrape
  SPLASH,     // a car in the water
  WHEELSPIN,  // a bogged car's wheels spinning in mud
  BANG,       // a car hitting something hard
  RUMBLE,     // falling earth of a landslide
  DIESEL,     // loop: the digger's engine, param = rev (0 idle … 1 driving)
  HYDRAULIC,  // loop: the boom's hydraulic whine, param = strain (0 … 1)
  WINCH,      // loop: the winch motor with its ratchet
  WIND,       // loop: gusting wind
  BIRDS,      // loop: bird song, chirps at random
  CRICKETS,   // loop: cricket trills
  OWL,        // an owl's hoot
  CLICK,      // a button press
  CHIME,      // a toast appearing
  COUNT,
};
constexpr int SOUND_KIND_COUNT = static_cast<int>(SoundKind::COUNT);

// Whether a kind plays until stopped.
constexpr bool is_loop(SoundKind kind) {
  switch (kind) {
    case SoundKind::ENGINE:
    case SoundKind::DIESEL:
    case SoundKind::HYDRAULIC:
    case SoundKind::WINCH:
    case SoundKind::WIND:
    case SoundKind::BIRDS:
    case SoundKind::CRICKETS:
      return true;
    default:
      return false;
  }
}

// The bus a kind plays through.
constexpr Bus bus_of(SoundKind kind) {
  switch (kind) {
    case SoundKind::ENGINE:
    case SoundKind::HORN:
      return Bus::TRAFFIC;
    case SoundKind::RELAY:
    case SoundKind::TICK:
    case SoundKind::DIESEL:
    case SoundKind::HYDRAULIC:
    case SoundKind::WINCH:
      return Bus::SITE;
    case SoundKind::WIND:
    case SoundKind::BIRDS:
    case SoundKind::CRICKETS:
    case SoundKind::OWL:
      return Bus::AMBIENCE;
    case SoundKind::CLICK:
    case SoundKind::CHIME:
      return Bus::INTERFACE;
    default:
      return Bus::EVENTS;
  }
}

// Name of a kind for tools and test messages: "ENGINE", "HORN", ...
const char* kind_name(SoundKind kind);

// One voice to start. gain is linear (1 is the kind's full level), pan runs from −1 (left)
// to +1 (right); pitch and param mean what the kind says (0 takes the kind's default). The
// seed fixes every random draw of the voice, so one request always renders the same samples.
struct Sound {
  SoundKind kind = SoundKind::CLICK;
  float gain = 1.0F;
  float pan = 0.0F;
  float pitch = 0.0F;
  float param = 0.0F;
  std::uint32_t seed = 1;
};

// A voice's handle, 0 for none. Handles are never reused within a mixer.
using VoiceId = std::uint32_t;

}  // namespace audio
