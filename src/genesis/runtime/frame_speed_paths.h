#pragma once
// The Genesis frame loop with the speed paths on (base/speed_paths.h): for a machine without
// add-on units, the loop of scheduler.cpp with three ways of its own through the slices where
// the machine waits or its CPUs cannot act on each other; for the 32X without the Sega CD, the
// loop with its 68000 and Z80 held in their wait loops.
//
// - The 68000 goes on into the phase's next slices from inside its chain of instructions
//   (m68k_slice_go_on), where the work between two slices cannot act on it; the loop lends it
//   that work and the phase's slices. The gain is the host's: the slice entry's call to the
//   first instruction, made from one place for every slice, misses its target on most slices
//   of code that runs straight on (a program drawing text), while the handlers' own jumps
//   learn which instruction follows which across the slice end too. Where the entry was
//   learnt anyway (a tight loop polling the status) it costs about 20 host instructions a
//   slice more.
// - An idle Z80 (one going round a jump to itself) has its slices counted instead of run
//   (z80_idle_run), and applied before anything can see or change it.
// - Where both CPUs wait, their slices are replayed or run as one (wait stretches,
//   wait_stretch.h).
//
// The machine is where the plain loop has it at every slice end it is in step at; the
// differential check (tests/support/machine_compare.h) compares both loops there.

#include "base/types.h"
#include "runtime/frame_shape.h"

namespace varn {

// Runs from the CPU step to the end of the next frame (pacing included), calling `probe` at
// every slice end where it is not null (the frame loop's slice_end_slot). The FM samples the
// frame holds back are made before it returns; the probe may find some still held
// (ym2612_deferred) and must not make them: a checked run would then never hold samples
// across a register write, as a played one does.
FrameResult run_frame_speed_paths(void (*probe)());

// The same for the 32X without the Sega CD: its 68000 and Z80 held in their wait loops
// (m68k_hold.h, z80_hold.h) between the SH-2s' slices.
FrameResult run_frame_speed_paths_32x(void (*probe)());

// The speed paths' records of the frame loop cleared (power-on).
void frame_speed_paths_reset();

// The slices a call of the slice-end probe stands for: 1, or more where a wait stretch ran
// slices in which nothing but the CPUs' kept slices and the sample clock moved as one (the
// machine is in step only at their end).
extern u32 slice_end_span;

// Slices the 68000 went on into from inside its chain of instructions since the program
// started (m68k_slice_go_on): a figure for tests and measurements.
extern u64 slices_gone_on;

}  // namespace varn
