// A recording stand-in for the robot layer, linked with the control library's objects in tests.
#pragma once

#include <robot/robot.h>
