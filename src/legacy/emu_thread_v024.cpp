// The earlier program's emulation thread, frame pacing and controller devices.

#include "legacy/emu_thread_v024.h"

#include <algorithm>

#include "base/config.h"
#include "genesis/io/controller_ports.h"
#include "genesis/io/demo_stream.h"
#include "genesis/io/input_devices.h"
#include "legacy/genesis_v024.h"
#include "runtime/pacing.h"
#include "runtime/thread_link.h"

namespace varn {

int emu_thread_main_v024() {
    // The run entries of this program set their pacing base themselves.
    return emu_thread_run({clear_cpu_halts_v024, false});
}

bool frame_pace_v024() {
    return frame_pace_period(kFrameTime, cfg(cfg_frame_skip) == kFrameSkipAuto);
}

void input_source_joystick_v024(u32 slot, const HostInputState& host, ButtonBlock& block) {
    input_source_joystick(slot, host, block);
    // The directions are the whole answer: the stick gives no movement.
    block.move_v = 0;
    block.move_h = 0;
}

namespace {

void write_mouse_sequence(u32 port) {
    std::copy(std::begin(kMouseSequenceV024), std::end(kMouseSequenceV024),
              controller_ports[port].mouse_seq.begin());
}

}  // namespace

void input_device_mouse_v024(u32 port, u32 player, ButtonBlock&, const HostInputState&) {
    write_mouse_sequence(port);
    // The demo hook sees the idle mouse the port answers with.
    demo_record_mouse(player, mouse_payload(ButtonBlock{}));
}

void input_device_type3_v024(u32 port, u32, ButtonBlock&, const HostInputState&) {
    write_mouse_sequence(port);
}

void emu_thread_bind_v024() {
    emu_thread_procedure = emu_thread_main_v024;
    input_tables_reset();
    input_source_table[kSourceJoystick] = input_source_joystick_v024;
    input_device_table[kPortMouse]      = input_device_mouse_v024;
    input_device_table[kPortGunB]       = input_device_type3_v024;
}

}  // namespace varn
