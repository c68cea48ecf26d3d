#pragma once
// The earlier program's emulation thread, its frame pacing and its controller devices.
//
// The thread keeps the main program's protocol (the same words, the same hand-shakes, the
// same idle, paused and running states) with the earlier program's steps: the halt bits of
// its own five CPUs are cleared when a run entry is taken, and the run entry takes its own
// pacing base. It has no fast-forward: F12 does nothing, and the pacing knows only the
// normal period.
//
// Its controller devices differ from the main program's in three routines: the joystick
// gives the pad directions without movement (a mouse or gun port fed by a joystick does not
// move), the Sega Mouse answers a fixed sequence (an idle mouse: no movement, no button),
// and the Sega Menacer port writes that same sequence and no more (no cursor, no trigger).

#include "base/host.h"
#include "base/types.h"

namespace varn {

struct ButtonBlock;

// The thread procedure the earlier program starts.
int emu_thread_main_v024();

// Paces and counts the frame that just ended with the normal period (16.667 ms) under
// automatic frame skip; a fixed setting only counts. True when the frame was not drawn.
bool frame_pace_v024();

// The Sega Mouse's fixed answer: the identification nibbles, then no button and no
// movement.
inline constexpr u8 kMouseSequenceV024[11] = {0x10, 0x00, 0x1F, 0x0F, 0x1F, 0x00,
                                              0x10, 0x00, 0x10, 0x00, 0x10};

// Input source of `cfg_input_device` 1: directions against the slot's centre values (no
// dead zone; equal sets neither), the eight buttons from the slot's joystick offsets.
void input_source_joystick_v024(u32 slot, const HostInputState& host, ButtonBlock& block);
// Device routines of port types 2 (Sega Mouse: the fixed sequence, then the demo hook with
// an idle mouse) and 3 (the fixed sequence alone).
void input_device_mouse_v024(u32 port, u32 player, ButtonBlock& block, const HostInputState& host);
void input_device_type3_v024(u32 port, u32 player, ButtonBlock& block, const HostInputState& host);

// Places the earlier program's thread procedure and input routines (the composition).
void emu_thread_bind_v024();

}  // namespace varn
