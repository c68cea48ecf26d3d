// The records the composition point binds: what each machine does beyond the shared frame
// loop, as the runtime reaches it through the machine table.

#include <gtest/gtest.h>

#include <string>

#include "genesis/sound/ym2612.h"
#include "genesis/z80/genesis_z80.h"
#include "runtime/machine_table.h"
#include "runtime/sound_output.h"
#include "sh2/sh2.h"
#include "support/runtime_fixture.h"
#include "z80/z80.h"

namespace varn::test {
namespace {

using MachineRecordTest = MachineTest;

// The three FM writes give channel 1, operator 1 a frequency, so its phase step at the starting
// rate is nonzero. The test then checks that a rate change recomputes that step only for machine
// kinds that carry the FM chip.
TEST_F(MachineRecordTest, RateChangeRecalculatesTheFmChipOnlyForMachinesThatHaveOne) {
    power_on("runtime_frame_cart");
    ym2612_latch_part1(0x30);  // channel 1, operator 1: MUL 1
    ym2612_write_data_part1(0x01);
    ym2612_latch_part1(0xA4);  // block 4
    ym2612_write_data_part1(0x22);
    ym2612_latch_part1(0xA0);
    ym2612_write_data_part1(0x69);
    const u32 at_44100 = ym2612_state.op[0].phase_inc;
    ASSERT_NE(at_44100, 0u);

    // Rate setting 1 is expected to double the per-sample phase step. The SMS goes first, and its
    // dispatch must leave the FM state exactly as it was.
    cfg_set(cfg_sound_rate, 1);
    machine_kind = kMachineSms;
    sound_dispatch_by_mode();
    EXPECT_EQ(ym2612_state.op[0].phase_inc, at_44100);
    for (u32 kind : {kMachineGenesis, kMachine32x, kMachineSegaCd}) {
        // The step is put back before each kind, so each kind must reach the doubled value through
        // its own dispatch. Without this, a kind could pass by inheriting the value from the one
        // before it.
        ym2612_state.op[0].phase_inc = at_44100;
        machine_kind                 = kind;
        sound_dispatch_by_mode();
        EXPECT_NEAR(ym2612_state.op[0].phase_inc, 2.0 * at_44100, 2.0) << kind;
    }
}

// The runner's message after a halted frame names the processor that stopped it.
TEST_F(MachineRecordTest, HaltTextNamesTheProcessorThatStopped) {
    struct Case {
        u32 kind;
        bool z80_stopped;
        bool sh2_halted;
        std::string text;
    };
    // A stopped Z80 wins over a halted SH-2: the 32X row with both set names the Z80. The SMS
    // record names the Z80 even when no status bit is set.
    const Case cases[] = {
        {kMachineGenesis, false, false, "the 68000 halted"},
        {kMachineGenesis, true, false, "the Z80 stopped on an emulation error"},
        {kMachine32x, false, true, "the SH-2 halted"},
        {kMachine32x, true, true, "the Z80 stopped on an emulation error"},
        {kMachineSegaCd, false, false, "the 68000 halted"},
        {kMachineSms, false, false, "the Z80 stopped on an emulation error"},
    };
    for (const Case& c : cases) {
        z80_context.status          = c.z80_stopped ? kZ80StatusHalted : 0;
        sh2_context.status          = c.sh2_halted ? kSh2StatusHalted : 0;
        const MachineRecord* record = machine_record(c.kind);
        ASSERT_NE(record, nullptr) << c.kind;
        ASSERT_NE(record->halt_text, nullptr) << c.kind;
        EXPECT_EQ(record->halt_text(), c.text) << c.kind;
    }
    // Both statuses are cleared so the tests that follow start with running cores.
    z80_context.status = 0;
    sh2_context.status = 0;
}

}  // namespace
}  // namespace varn::test
