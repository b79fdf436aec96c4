// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A controller, for the layering check's own test.
