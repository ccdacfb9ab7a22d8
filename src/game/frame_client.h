// FrameClient: what the frame loop hands to the game and asks of it, and nothing more — the
// game shell as a frame sees it (and any stand-in a test drives the loop with).
#pragma once

#include "platform/platform.h"
#include "scene/environment.h"

class FrameClient {
 public:
  virtual ~FrameClient() = default;
  // Whether the game has asked to end, and with what exit status.
  virtual bool quit_requested() const = 0;
  virtual int exit_code() const = 0;
  // Close, background and back requests from the platform.
  virtual void handle_app_notification(AppNotification note) = 0;
  // One input event from the device.
  virtual void handle_input(const InputEvent& event) = 0;
  // What the renderer draws the frame with.
  virtual const Environment& environment() const = 0;
};
