/*
 * Sweeps the traffic's children for cars missing from the EAST, WEST and loose lists and queues
 * them for freeing.
 */
#include "game/released_cars.h"

#include <algorithm>
#include <vector>

#include "traffic/car.h"
#include "traffic/traffic_manager.h"

namespace ReleasedCars {

std::size_t free_all(TrafficManager& traffic) {
  const std::vector<Car*>* const lists[] = {&traffic.cars(EAST), &traffic.cars(WEST), &traffic.loose_cars()};
  const auto listed = [&lists](const Car* car) {
    for (const std::vector<Car*>* list : lists) {
      if (std::find(list->begin(), list->end(), car) != list->end()) return true;
    }
    return false;
  };
  std::size_t freed = 0;
  // The index walk counts on queue_free leaving the child in its place; a removal here would make
  // the loop skip the next child.
  for (std::size_t i = 0; i < traffic.child_count(); ++i) {
    auto* car = dynamic_cast<Car*>(traffic.child(i));
    if (car == nullptr || car->is_dying() || listed(car)) continue;
    car->queue_free();
    ++freed;
  }
  return freed;
}

}  // namespace ReleasedCars
