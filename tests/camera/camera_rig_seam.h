// CameraRigSeam: the rig's own tests place the camera at once after editing the rig's fields
// directly, as the rig does after every input.
#pragma once

#include "camera/camera_rig.h"

struct CameraRigSeam {
  static void apply(CameraRig& rig) { rig._apply(); }
};
