#pragma once
// A controller, for the layering check's own test.
