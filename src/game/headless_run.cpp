#include "game/headless_run.h"

#include <cinttypes>
#include <cstdio>

#include "core/seed_util.h"
#include "game/level_session.h"
#include "game/text_format.h"
#include "level/level_data.h"
#include "scene/node.h"
#include "scene/scene_tree.h"
#include "traffic/car.h"
#include "traffic/traffic_light.h"
#include "traffic/traffic_manager.h"

namespace HeadlessRun {

std::vector<std::string> run(const Options::OptionTable& args, Node& parent, LevelSession& session,
                             const std::function<void(const std::string&)>& report) {
  if (const std::optional<std::string> cut = Options::simtest_cut_line(args)) report(*cut);
  const double seconds = Options::simtest_seconds(args);
  const std::int64_t seed = SeedUtil::parse(Options::value_or(args, "seed", DEFAULT_SEED));

  session.replace(parent);
  const std::array<std::uint64_t, 2> built = session.generate_and_build(seed, 1);
  const std::uint64_t sim_start = SceneTree::real_time_ms_of(parent);

  TrafficManager& traffic = session.add_traffic(args, false);  // nothing is drawn: no car looks
  traffic.running = false;  // only this loop steps it
  if (Options::has(args, "chaos")) {
    traffic.lights[EAST]->force_state(TrafficLight::GREEN);
    traffic.lights[WEST]->force_state(TrafficLight::GREEN);
  } else {
    session.add_director();
  }
  Simulation& simulation = session.add_simulation();

  SceneTree& tree = *parent.tree();
  const std::int64_t steps = Simulation::steps_in(seconds);
  for (std::int64_t i = 0; i < steps; ++i) {
    simulation.step();
    // No frame ends here: the cars that got through, and those the crew lifted away, are
    // freed after each step, or a long run would grow by every car.
    tree.free_queued();
  }
  const std::uint64_t sim_ms = SceneTree::real_time_ms_of(parent) - sim_start;
  return summary_lines(session, seconds, built[0], built[1], sim_ms);
}

std::vector<std::string> summary_lines(const LevelSession& session, double seconds, std::uint64_t generate_ms,
                                       std::uint64_t mesh_ms, std::uint64_t sim_ms) {
  const TrafficManager& traffic = *session.traffic();
  const LevelData& level = *session.level();
  int waiting_for_tow = 0;
  for (const Car* car : traffic.all_cars()) waiting_for_tow += car->crashed || car->stuck ? 1 : 0;
  return {
      text_format("SIMTEST seed=%" PRId64 " works=%.0f..%.0f closed=%s", session.seed(), level.works_start_x,
                  level.works_end_x, level.closed_dir == EAST ? "EAST" : "WEST"),
      text_format("SIMTEST timings: generate=%" PRIu64 "ms mesh=%" PRIu64 "ms sim=%" PRIu64 "ms", generate_ms,
                  mesh_ms, sim_ms),
      text_format("SIMTEST result: seconds=%.0f passed=%d crashes=%d anger=%.1f score=%d max_cars=%zu", seconds,
                  traffic.passed, traffic.crashes, traffic.anger, traffic.score(), session.simulation()->max_cars()),
      text_format("SIMTEST rogues: jumpers=%d stuck=%d landslides=%d recovered=%d waiting_for_tow=%d",
                  traffic.rogues, traffic.stuck_count, traffic.landslides, traffic.recovered, waiting_for_tow),
  };
}

}  // namespace HeadlessRun
