#include "legacy/compose_legacy.h"

#include "genesis/runtime/power_on.h"
#include "legacy/emu_thread_v024.h"
#include "legacy/genesis_v024.h"
#include "legacy/gs_state_v024.h"
#include "legacy/m68k/m68k_v024.h"
#include "legacy/m68k_map_v024.h"
#include "legacy/s32x_record_v024.h"
#include "legacy/scd_record_v024.h"
#include "legacy/z80_v024.h"
#include "media/file_commands.h"
#include "media/machine_boot.h"
#include "media/media_ui.h"
#include "media/state_file.h"
#include "sh2/sh2.h"

namespace varn {

namespace {

// A halted SH-2 also halts the older 68000 (it stops the machine that way), so the SH-2's
// own bits are looked at before the 68000's, as in the main program.
const char* halt_text_v024() {
    if ((z80_context_v024.status & kZ80StatusHalted) != 0)
        return "the Z80 stopped on an emulation error";
    if (((sh2_context.status | sh2s_context.status) & kSh2StatusHalted) != 0)
        return "the SH-2 halted";
    return "the 68000 halted";
}

// A Master System image loads, as in every release, but its boot is refused with a message.
bool refuse_sms_boot(const MachineRecord&) {
    media_ui().message_box(kLegacyNoSmsText);
    return false;
}

}  // namespace

MachineRecord legacy_genesis_side(u32 kind) {
    MachineRecord m;
    m.kind          = kind;
    m.picture       = kGenesisPicture;
    m.detect_region = [] { region_autodetect(); };
    m.media_boot    = media_boot_cartridge;
    m.power_on      = genesis_power_on_machine_v024;
    m.run_entry     = genesis_run_entry_v024;
    m.run_frame     = run_frame_v024;
    m.halt_text     = halt_text_v024;
    return m;
}

void compose_varn_legacy() {
    // The older 68000: its opcode tables and the main CPU's map.
    m68k_build_jump_table_v024();
    s68k_build_jump_table_v024();
    m68k_build_memory_map_v024();
    // The older Z80: the core's tables with the older instructions.
    z80_build_tables_v024();
    genesis_reset_records_v024();
    // Its emulation thread and controller devices.
    emu_thread_bind_v024();
    // The media boot: the thread link's reboot and RAM-file writes.
    media_bind_slots();
    // A demo starts from the power-on of the machine in memory.
    demo_restart_slot = emu_power_on_by_system_v024;
    // Genecyst states load into the earlier machine's own CPUs.
    gs_registers_slot = legacy_gs_load_registers;

    machine_table_clear();
    static const MachineRecord genesis = legacy_genesis_side(kMachineGenesis);
    machine_table_bind(genesis);
    // The 32X and Sega CD records are bound here, after their units' one-time set-up.
    s32x_init_v024();
    static const MachineRecord s32x = legacy_s32x_record();
    machine_table_bind(s32x);
    scd_init_v024();
    static const MachineRecord segacd = legacy_segacd_record();
    machine_table_bind(segacd);
    static const MachineRecord sms = [] {
        MachineRecord m;
        m.kind       = kMachineSms;
        m.media_boot = refuse_sms_boot;
        return m;
    }();
    machine_table_bind(sms);
}

}  // namespace varn
