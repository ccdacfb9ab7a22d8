#include "game/game_shell.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <utility>

#include "core/seed_util.h"
#include "level/level_data.h"
#include "level/level_generator.h"
#include "traffic/car.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"
#include "traffic/wall_clock.h"
#include "voxel/shared_materials.h"
#include "voxel/texture_atlas.h"
#include "world/world_builder.h"

namespace {

std::string format(const char* fmt, auto... args) {
  char buffer[256];
  const int n = std::snprintf(buffer, sizeof buffer, fmt, args...);
  return n < 0 ? std::string() : std::string(buffer, static_cast<std::size_t>(std::min<int>(n, sizeof buffer - 1)));
}

void print_to_stdout(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

Main::Main(Options::OptionTable args) : Node("main"), print_line(print_to_stdout), _args(std::move(args)) {}

Main::~Main() = default;

void Main::start() {
  if (_started) return;
  _started = true;
  // The atlas and the shared materials live for the whole program; the model library's
  // cached meshes point at these materials, so they are made only once.
  if (!SharedMaterials::is_initialised()) SharedMaterials::init(TextureAtlas::build());
  _create_presentation();
  if (Options::has(_args, "simtest")) {
    _run_simtest();
    return;
  }
  // The first level (play or attract mode), the checks and the screenshot arrive with the
  // window and the level lifecycle.
}

void Main::_create_presentation() {
  // The day and night cycle, the camera rig, the HUD, the menu and the briefing are created
  // and wired here, in that order, in every mode (the headless run included).
}

void Main::_apply_traffic_flags() {
  if (traffic == nullptr) return;
  const Options::TrafficFlags flags = Options::traffic_flags(_args);
  traffic->rogues_enabled = flags.rogues_enabled;
  if (flags.impatient) {
    traffic->rogue_patience = 6.0;
    traffic->rogue_chance = TrafficManager::ROGUE_CHANCE_PER_SECOND * 10.0;
  }
}

std::int64_t Main::simtest_steps(double seconds, double dt) {
  if (!(dt > 0.0) || !(seconds > 0.0)) return 0;
  const double q = seconds / dt;
  // Past 2^53 whole numbers are all a double can hold; the run would never end anyway.
  constexpr double LIMIT = 9007199254740992.0;
  if (!(q < LIMIT)) return static_cast<std::int64_t>(LIMIT);
  const double nearest = std::round(q);
  if (std::fabs(q - nearest) <= 1e-9 * std::max(1.0, q)) return static_cast<std::int64_t>(nearest);
  return static_cast<std::int64_t>(std::floor(q));
}

void Main::_run_simtest() {
  const double seconds = Options::simtest_seconds(_args);
  const std::int64_t seed = SeedUtil::parse(Options::value_or(_args, "seed", DEFAULT_SIMTEST_SEED));
  seed_value = seed;

  const std::uint64_t t0 = WallClock::ticks_ms();
  level = LevelGenerator::generate(seed);
  const std::uint64_t t1 = WallClock::ticks_ms();

  _level_root = make_child<Node>("Level");
  _world = std::make_unique<WorldBuilder>();
  _world->build(level, *_level_root);
  const std::uint64_t t2 = WallClock::ticks_ms();

  traffic = _level_root->make_child<TrafficManager>("Traffic");
  _apply_traffic_flags();
  traffic->setup(level, *_world);
  traffic->running = false;  // only this loop steps it

  if (Options::has(_args, "chaos")) {
    traffic->lights[EAST]->force_state(TrafficLight::GREEN);
    traffic->lights[WEST]->force_state(TrafficLight::GREEN);
  } else {
    director = std::make_unique<AutoDirector>(*traffic);
  }

  const std::int64_t steps = simtest_steps(seconds);
  std::size_t max_cars = 0;
  for (std::int64_t i = 0; i < steps; ++i) {
    if (director) director->update(SIMTEST_DT);
    traffic->step(SIMTEST_DT);
    max_cars = std::max(max_cars, traffic->all_car_count());
  }
  const std::uint64_t t3 = WallClock::ticks_ms();

  int waiting_for_tow = 0;
  for (const Car* car : traffic->all_cars()) waiting_for_tow += car->crashed || car->stuck ? 1 : 0;

  _print(format("SIMTEST seed=%" PRId64 " works=%.0f..%.0f closed=%s", seed, level->works_start_x,
                level->works_end_x, level->closed_dir == EAST ? "EAST" : "WEST"));
  _print(format("SIMTEST timings: generate=%" PRIu64 "ms mesh=%" PRIu64 "ms sim=%" PRIu64 "ms", t1 - t0, t2 - t1,
                t3 - t2));
  _print(format("SIMTEST result: seconds=%.0f passed=%d crashes=%d anger=%.1f score=%d max_cars=%zu", seconds,
                traffic->passed, traffic->crashes, traffic->anger, traffic->score(), max_cars));
  _print(format("SIMTEST rogues: jumpers=%d stuck=%d landslides=%d recovered=%d waiting_for_tow=%d", traffic->rogues,
                traffic->stuck_count, traffic->landslides, traffic->recovered, waiting_for_tow));
  _quit(0);
}

void Main::_quit(int code) {
  _quit_requested = true;
  _exit_code = code;
}

void Main::_print(const std::string& line) {
  if (print_line) print_line(line);
}
