#pragma once
// Stored page text for builds configured with VORLAK_PAGE=OFF (no node or npm packages at hand):
// a one-line document saying so, in the same stored form as the real page.

#define VORLAK_PLACEHOLDER_PAGE                                                                                  \
  "PCFET0NUWVBFIEhUTUwgUFVCTElDICItLy9XM0MvL0RURCBIVE1MIDQuMCBUcmFuc2l0aW9uYWwvL0VOIj4KPGh0bWwgbGFuZz0iZW4iPjxo" \
  "ZWFkPjxtZXRhIGNoYXJzZXQ9InV0Zi04Ij48dGl0bGU+Vm9ybGFrIEs1MjwvdGl0bGU+PC9oZWFkPjxib2R5PjxwPlRoaXMgYnVpbGQgY2Fy" \
  "cmllcyBubyBlZGl0b3IgcGFnZSAoY29uZmlndXJlZCB3aXRoIFZPUkxBS19QQUdFPU9GRikuPC9wPjwvYm9keT48L2h0bWw+Cg=="
#define VORLAK_PLACEHOLDER_DECODED_LENGTH 235
