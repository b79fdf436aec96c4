// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A record that reaches up to a controller: the layering check must report this include.
#include "controller/main_controller.h"
