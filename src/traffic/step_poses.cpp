// The poses the traffic keeps at the start of each simulation step, for the picture to be
// drawn between steps (Simulation::set_interpolated): every car it holds, their labels while
// shown, the digger and the cable.
#include <cstdint>

#include "scene/mesh_node.h"
#include "scene/text_label.h"
#include "traffic/car.h"
#include "traffic/recovery_crew.h"
#include "traffic/traffic_manager.h"

namespace {

// A hidden label is not kept: it is drawn where it is once it shows. A label that shows for
// the first time may not have been placed yet (a wreck's "TOW?" appears at the crash and is
// placed over the car by the next step), so it is drawn between two poses only once it was
// already showing when the previous step began.
void keep_label(TextLabel* label, std::int64_t step) {
  if (label == nullptr || !label->visible) return;
  label->keep_step_pose(step, label->kept_step() == step - 1);
}

void keep_car(Car* car, std::int64_t step) {
  car->keep_step_pose(step);
  keep_label(car->honk_label(), step);
  keep_label(car->tow_label(), step);
}

}  // namespace

void TrafficManager::keep_step_poses(std::int64_t step) {
  for (Car* car : _east) keep_car(car, step);
  for (Car* car : _west) keep_car(car, step);
  for (Car* car : _loose) keep_car(car, step);
  if (crew != nullptr) crew->keep_step_poses(step);
}

void RecoveryCrew::keep_step_poses(std::int64_t step) {
  if (Node* d = digger.get()) d->keep_step_pose(step);
  // The cable is placed afresh in every step that shows it, and hidden in the others.
  if (_cable != nullptr && _cable->visible) _cable->keep_step_pose(step);
}
